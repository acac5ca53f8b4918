#pragma once

class QBaseConvertController;

// What a caller needs of any converter thread.
class IBaseConverter
{
public:
    virtual ~IBaseConverter() = default;
    virtual bool startConvert(QBaseConvertController* controller) = 0;
    virtual bool stopConvert(bool bWaitThread) = 0;
    virtual bool pauseConvert() = 0;
    virtual bool continueConvert() = 0;
};
