#pragma once

#include "QBaseTableDisplayWgt.h"

// The file table page (name, type, size) of the Documents and Others categories.
class QBaseAppFileWgt : public QBaseTableDisplayWgt
{
    Q_OBJECT

public:
    explicit QBaseAppFileWgt(int type, QWidget* parent = nullptr);
};

class QDocumentFileWgt : public QBaseAppFileWgt
{
    Q_OBJECT

public:
    using QBaseAppFileWgt::QBaseAppFileWgt;
};

class QOtherFileWgt : public QBaseAppFileWgt
{
    Q_OBJECT

public:
    using QBaseAppFileWgt::QBaseAppFileWgt;
};
