#pragma once

#include "QEngineDefine.h"

#include <QMap>

#include <memory>

class QTreeNode;

// The category roots a preview lends, each with what hangs under it: they stay
// alive while anyone holds them (the preview's views, the export start page),
// and go, with the trees the preview owns, with the last holder.
using QPreviewTrees = QMap<Wat_Ui::typeClassify, std::shared_ptr<QTreeNode>>;
