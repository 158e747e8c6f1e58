#pragma once

#include <QMainWindow>

// The main window: owner of the program's data for the whole run.
class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(const QString &exeDir, QWidget *parent = nullptr);
    ~TFormMain() override;

    QString ExeDir;
};

extern TFormMain *FormMain;
