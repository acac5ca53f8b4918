#pragma once

// What the converter thread tests share: held tasks, a run's signals, and a
// look at the written file through the codec library's prober.

#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "QBaseConvertController.h"
#include "QTKConverter.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace convertertest {

struct ControllerHold
{
    void operator()(QBaseConvertController* controller) const { controller->release(); }
};
using ControllerPtr = std::unique_ptr<QBaseConvertController, ControllerHold>;

// The signals of a run; the spies are read once the thread is done.
struct Run
{
    explicit Run(QTKConverter& converter)
        : states(&converter, &QTKConverter::emitConvertState)
        , progress(&converter, &QTKConverter::emitConvertProgress)
        , finished(&converter, &QTKConverter::emitThreadFinish)
    {
    }

    QList<int> values(const QSignalSpy& spy) const
    {
        QList<int> list;
        for (const QList<QVariant>& arguments : spy)
            list << arguments.at(0).toInt();
        return list;
    }

    // Never backwards, never past the end, and the end reached last.
    bool progressRisesToEnd() const
    {
        const QList<int> list = values(progress);
        return !list.isEmpty() && std::is_sorted(list.begin(), list.end()) && list.last() == QTKConverter::kProgressEnd;
    }

    QSignalSpy states;
    QSignalSpy progress;
    QSignalSpy finished;
};

// A task converting the fixture input into the fixture output as format.
inline ControllerPtr makeTask(const MediaFixtures& fixtures, const QString& input, const QString& output,
                              const QString& format, quint32 videoId, quint32 audioId,
                              QBaseConvertController* controller = nullptr)
{
    ControllerPtr task(controller ? controller : new QBaseConvertController);
    QBaseConverterInfo* info = task->converterInfo();
    info->inputPath = fixtures.path(input);
    info->outputPath = fixtures.path(output);
    info->outputFormat = format;
    info->videoParam.nFormatID = videoId;
    info->audioParam.nFormatID = audioId;
    return task;
}

} // namespace convertertest
