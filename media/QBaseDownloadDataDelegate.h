#pragma once

// A filter every received block passes through before it reaches the file.
class QBaseDownloadDataDelegate
{
public:
    virtual ~QBaseDownloadDataDelegate() = default;

    virtual void inputData(const char* data, int length) = 0;
    // The bytes to write now; length receives their count.
    virtual const char* outputData(int& length) = 0;
    // Told after the bytes handed out were written.
    virtual void releaseOutput(int length) = 0;
    // The transfer has ended: the last bytes must come out of outputData.
    virtual void finishInput() = 0;
    // A new download starts.
    virtual void beginData() = 0;
};
