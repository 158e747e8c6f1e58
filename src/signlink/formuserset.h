#pragma once

#include <QDialog>

class FLanguage;
#include <QPointer>
#include <functional>
#include <memory>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class SignList;
class SignListFile;
class SignListHost;
class TFormSignInput;

// The sign-list window: a grid of the signs of multi-sign mode with the
// commands to tick, test, open, save, add, modify and delete them. The list and
// its file are model objects; the grid shows the list's rows again after the
// window's own commands and whenever the window is shown.
class TFormUserSet : public QDialog
{
    Q_OBJECT
public:
    // Loads the last sign-list file (or builds the default one-sign table) and
    // fills the host's sign selector.
    TFormUserSet(SignList &list, SignListHost &host, QWidget *parent = nullptr);
    // Shows a list its owner has loaded already; loads nothing itself.
    explicit TFormUserSet(SignListFile &file, QWidget *parent = nullptr);
    ~TFormUserSet() override;

    // Replaces the list by the file's records; reports a missing or unreadable
    // file in the status bar. The sign selector follows the new list.
    bool LoadSignFile(const QString &fileName);
    // Writes the grid's rows to the file and, on success, makes them the list
    // the program uses (the sign selector follows). On failure the user is
    // told why (box for an empty cell, status bar for a write error), nothing
    // changes, and `reason` gets a plain explanation for the caller.
    bool SaveSignFile(const QString &fileName, QString *reason = nullptr);
    // The menu command: reloads the last sign-list file (or the default table),
    // shows every edit button, and shows the window modally.
    void ShowFromMenu();
    // Reload and buttons of ShowFromMenu without the modal showing.
    void PrepareForMenu();

    SignList &signList() { return list(); }

    // True while the list is the default table that stands in for a list file
    // that could not be loaded, and the user has not loaded or saved one since:
    // such a table must not be written over an existing list file.
    bool standsIn() const;
    // Why the last sign-list file did not load at start-up ("" when it did, or
    // when it is the usual file of a first start that does not exist yet).
    QString loadProblem() const;

    // Shows the list's rows; puts the buttons' pictures on the first time.
    void setVisible(bool visible) override;

    // Runs the sign editor; tests replace it to drive the editor without a modal loop.
    std::function<void(TFormSignInput &)> editorRunner;

    QTableWidget *UserGrid = nullptr;
    QPushButton *btnCheck = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnModify = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The wait notice while the connection test runs (null otherwise).
    QWidget *waitNotice() const { return WaitNotice; }

public slots:
    void btnCheckClick();
    void btnConnectClick();
    void btnOpenClick();
    void btnSaveClick();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    // Shows the list's rows in the grid again.
    void RefreshGrid();

private:
    // The list and the host, as the list file holds them.
    SignList &list() const;
    SignListHost &host() const;
    void buildWindow();
    void FormCreate();
    void SetGridHeader();
    void runEditor();
    void UserGridCurrentCellChanged(int row, int column);
    void UserGridItemChanged(QTableWidgetItem *item);
    const FLanguage &language() const;
    QString sysFolder() const;
    // Asks for a sign-list file in the Sys folder to open or to save.
    QString chooseSignFile(bool save);

    std::unique_ptr<SignListFile> m_ownFile; // set when the window loaded the list itself
    SignListFile &m_file;
    QPointer<TFormSignInput> SignEditor;
    QPointer<QWidget> WaitNotice;
    bool m_refreshing = false;
    bool m_picturesSet = false;

};

