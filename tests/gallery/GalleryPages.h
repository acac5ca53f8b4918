#pragma once

#include <QStringList>

// The names of the gallery's pages, as `--page` takes them; any other name is refused.
QStringList galleryPageNames();
