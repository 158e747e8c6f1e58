/*
 * Builds the slash-ended folder path and leaves the folder on destruction.
 */
#include "support/scratchfolder.h"

#include <QDir>

// This works only because m_dir is declared before m_path.
ScratchFolder::ScratchFolder()
    : m_path(m_dir.path() + QLatin1Char('/'))
{
}

ScratchFolder::~ScratchFolder()
{
    QDir::setCurrent(QDir::tempPath());
}
