/*
 * Prepares board-size black bitmaps and starts the outside programs through Launcher without
 * waiting for them. BtnGrapicClick runs writeBoardTemplate, then freshBlankPicture, then
 * openInPaintProgram on the picture returned; freshBlankPicture overwrites a name only when
 * isBlankPicture finds every pixel there black. Folder paths go through WorkingFolders::path, so
 * folders spelt in other letters are used as they are.
 */
#include "content/externaltools.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "common/workingfolders.h"
#include "language/flanguage.h"
#include "platform/atomicfile.h"
#include "platform/programfolder.h"
#include "platform/launcher.h"
#include "schedule/bitmapfile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

QByteArray blackBoard(int width, int height)
{
    // Each module is 16 pixels: 8 by 2 modules give 128 by 32, and a size of zero or less counts
    // as one module.
    QImage image(16 * qMax(1, width), 16 * qMax(1, height), QImage::Format_RGB32);
    image.fill(Qt::black);
    return encodeBmp24(image);
}

} // namespace

bool isBlankPicture(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        return false;
    // Converted so each pixel reads as one QRgb; alpha is masked off. A file that is no readable
    // picture is not blank, so it is never replaced.
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xffffff) != 0)
                return false;
        }
    }
    return true;
}

ExternalTools::ExternalTools(const _STSetup &setup, const WorkingFolders &folders)
    : m_setup(setup), m_folders(folders)
{
}

QString ExternalTools::imageFolder() const
{
    return m_folders.path(m_folders.ImageDir) + QLatin1Char('/');
}

QString ExternalTools::templatePath() const
{
    return m_folders.path(m_folders.SysDir + QLatin1Char('/') + TemplateName);
}

bool ExternalTools::writeBoardTemplate() const
{
    // The result of mkpath is not checked: a folder that could not be made shows as a failed
    // write.
    QDir().mkpath(m_folders.path(m_folders.SysDir));
    return writeFileAtomically(templatePath(), blackBoard(m_setup.ModuleWidth, m_setup.ModuleHeight));
}

QString ExternalTools::freshBlankPicture(const QString &fileName) const
{
    const QString folder = imageFolder();
    QDir().mkpath(folder);
    const QFileInfo name(fileName);
    const QString base = name.completeBaseName();
    // completeBaseName keeps inner dots: "a.b.bmp" gives base "a.b" and suffix ".bmp".
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    const QByteArray bytes = blackBoard(m_setup.ModuleWidth, m_setup.ModuleHeight);
    // n = 0 tries NoTile.bmp, then NoTile1.bmp up to NoTile999.bmp; when all 1000 are taken the
    // result is empty.
    for (int n = 0; n < 1000; ++n) {
        // A picture of that name in other letters is the one there.
        // A folder that cannot be read could hide a drawing of that name: nothing is written.
        const std::optional<QString> found =
            ProgramFolder::lookUp(folder + base + (n ? QString::number(n) : QString()) + suffix);
        if (!found)
            return {};
        const QString path = *found;
        const QFileInfo info(path);
        // Only a blank picture (ours, untouched) may be replaced: never a drawing.
        if (info.exists() && !(info.isFile() && isBlankPicture(path)))
            continue;
        // The path is returned whatever the write gave.
        writeFileAtomically(path, bytes);
        return path;
    }
    return {};
}

QString ExternalTools::paintProgram() const
{
    // A setting of only spaces counts as none.
    return m_setup.PaintProgram.trimmed().isEmpty() ? Launcher::defaultPaintProgram() : m_setup.PaintProgram;
}

bool ExternalTools::openInPaintProgram(const QString &file) const
{
    return Launcher::start({paintProgram(), {file}, imageFolder()});
}

QString ExternalTools::BtnGrapicClick(bool *started) const
{
    writeBoardTemplate();
    const QString picture = freshBlankPicture(GraphicName);
    // The paint program is started only when a picture was made.
    const bool ran = !picture.isEmpty() && openInPaintProgram(picture);
    if (started)
        *started = ran;
    return picture;
}

QString ExternalTools::paintProgramMissing(bool korean) const
{
    const QString program = paintProgram();
    return korean ? QStringLiteral("그림 프로그램(%1)을 실행할 수 없습니다.\r\n"
                                   "lumor.ini의 [Main] 절에서 PaintProgram에 그림 프로그램을 지정하십시오.")
                        .arg(program)
                  : QStringLiteral("The paint program (%1) cannot be started.\r\n"
                                   "Set PaintProgram in the [Main] section of lumor.ini to a paint program.")
                        .arg(program);
}

bool ExternalTools::BtnFrameClick(const FLanguage &language, Reporter &reporter) const
{
    const QString program = m_setup.ConverterProgram;
    // The converter is run from its full path only: a bare name could be
    // picked up from whatever folder is current.
    bool started = false;
    if (!program.isEmpty() && QFileInfo(program).isAbsolute())
        started = Launcher::start({program, {m_folders.ExeDir}, m_folders.ExeDir});
    if (!started)
        reporter.showMessageBox(
            oneButtonBox(language.text(Caption::Message41), language.text(Caption::MessageButton04)));
    return started;
}
