#pragma once

#include <QString>

class FLanguage;
class Reporter;
struct WorkingFolders;
struct _STSetup;

// The outside programs the content tools start: the paint program on a blank
// board-size picture (the graphic button, the frame editor's image edit, a
// picture row's Modify) and the converter. Neither is waited for.
class ExternalTools
{
public:
    ExternalTools(const _STSetup &setup, const WorkingFolders &folders);

    // The black board template (Sys/Template.bmp), rebuilt at the current
    // board size as a 24-bit bitmap. False when it could not be written.
    bool writeBoardTemplate() const;

    // A blank board-size picture in the image folder under the given name for
    // the paint program to open. A blank picture of that name (one we made and
    // nobody drew on) is replaced; a drawing saved under it is kept, and the
    // new picture takes the next free name (NoTile1.bmp, NoTile2.bmp, ...).
    // Returns the picture's path; empty when no name is free.
    QString freshBlankPicture(const QString &fileName) const;

    // The paint program the setting names; when it names none, the first
    // installed now (see Launcher::defaultPaintProgram).
    QString paintProgram() const;
    // Starts the paint program on a file with the image folder as working
    // folder. False when it could not be started (nobody is told).
    bool openInPaintProgram(const QString &file) const;

    // The graphic button: template, a blank copy, the paint program on it.
    // Returns the copy's path; *started tells whether the paint program ran.
    QString BtnGrapicClick(bool *started = nullptr) const;

    // What the user is told when the paint program could not be started: the
    // setting that names it.
    QString paintProgramMissing(bool korean) const;

    // The converter button: starts the converter (its full path from the
    // settings) on the program folder; when none is set or it cannot be
    // started the message box says so. True when it started.
    bool BtnFrameClick(const FLanguage &language, Reporter &reporter) const;

    // The image folder as an absolute path with a trailing '/'.
    QString imageFolder() const;
    QString templatePath() const;

    static inline const QString TemplateName = QStringLiteral("Template.bmp");
    static inline const QString GraphicName = QStringLiteral("NoTile.bmp");

private:
    const _STSetup &m_setup;
    const WorkingFolders &m_folders;
};

// True when the file is a picture every pixel of which is black.
bool isBlankPicture(const QString &path);
