/*
 * Shows the sign list as a grid, one row per sign, and lets the user tick signs, run a connection
 * test, open and save list files, and add, change or delete signs. The window works on a
 * SignListFile, either one it builds and owns from a list and host or one handed in, and reaches
 * the list and host only through that file. After a button changes the list, RefreshGrid rewrites
 * the grid from the list with m_refreshing set, so the grid's own signals do not write back. Grid
 * events flow the other way: moving the current cell sets the list's current row, and a tick in
 * the send column toggles that row's send flag. Add and Modify run a TFormSignInput editor on the
 * list's current row, and the grid is refreshed whenever the editor reports a change and again
 * after it closes.
 */
#include "language/flanguage.h"
#include "signlink/formuserset.h"

#include "common/checklistaccessible.h"
#include "common/formfilechooser.h"

#include "common/formmessage.h"
#include "common/keptfocus.h"
#include "common/modalseam.h"
#include "signlink/formsigninput.h"
#include "signlink/signlist.h"
#include "signlink/signlistfile.h"
#include "signlink/signlisthost.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

// Width factors of the grid's columns; width = font points x factor - 12.
constexpr int WidthFactors[SignList::ColumnCount] = {4, 8, 10, 8, 14, 8, 8, 8, 10, 40};
// Point size given to the grid font, and the size SetGridHeader falls back on when the font
// reports none (pointSize is -1 for a pixel-sized font).
constexpr int GridFontPoints = 10;
// Both filter entries match only *.Ssf files.
const QString SignFileFilter = QStringLiteral("SignBoard Setup File (*.Ssf);;All files (*.Ssf)");

// Draws the tick column as a check box; every other cell as centred text.
class SignGridDelegate : public QStyledItemDelegate
{
public:
    // Holds a reference to the list, so the list must outlive the grid; tick boxes are drawn from
    // the list, not from the item's check state.
    SignGridDelegate(const SignList &list, QObject *parent) : QStyledItemDelegate(parent), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every column but the tick column keeps the default painting, centred across and aligned
        // to the top.
        if (index.column() != SignList::ColSend) {
            QStyleOptionViewItem opt = option;
            opt.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // The base painting is skipped for this cell, so the selected row's highlight has to be
        // filled here.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        QStyleOptionButton box;
        const QPoint centre = option.rect.center();
        // A 13 by 13 box centred on the cell: a centre at x spans x-6 to x+6.
        box.rect = QRect(centre.x() - 6, centre.y() - 6, 13, 13);
        box.state = QStyle::State_Enabled
                    | (m_list.rowSend(index.row()) ? QStyle::State_On : QStyle::State_Off);
        const QWidget *widget = option.widget;
        // With no widget there is no style to ask, and no box is drawn.
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }

    // A tick changes on a click in its cell or Space on it, never by moving
    // onto the cell; the new state goes into the item, and from there to the list.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (index.column() != SignList::ColSend)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool flip = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a left-button release inside this cell counts, so a release that ends outside
            // the cell changes nothing.
            flip = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            flip = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        // Returning false leaves every other event, such as the press itself, to the view.
        if (!flip)
            return false;
        // The item's state was set from the list by RefreshGrid; setData emits itemChanged, and
        // UserGridItemChanged carries the flip into the list.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    const SignList &m_list;
};

// Keeps the window disabled and the wait notice up for exactly as long as the
// connection test runs, however the test ends.
class ConnectionTestGuard
{
public:
    // Points the caller's notice pointer at the new notice, shows it, then disables the window
    // through m_focus.
    ConnectionTestGuard(QWidget *window, QPointer<QWidget> &notice, QWidget *newNotice)
        : m_window(window), m_notice(notice)
    {
        m_notice = newNotice;
        // The notice only tells; the window stays the active one.
        newNotice->setAttribute(Qt::WA_ShowWithoutActivating);
        newNotice->show();
        m_focus.setWindowEnabled(m_window, false);
    }
    // Runs on a normal return and after an exception alike; delete through the QPointer does
    // nothing if the notice is already gone.
    ~ConnectionTestGuard()
    {
        delete m_notice.data();
        m_notice = nullptr;
        m_focus.setWindowEnabled(m_window, true);
        // Where the window system gave the notice the activation anyway, it
        // comes back to this window, unless the user has gone elsewhere.
        if (!QApplication::activeWindow())
            m_window->activateWindow();
    }
    // A copy would delete the notice and re-enable the window a second time.
    ConnectionTestGuard(const ConnectionTestGuard &) = delete;
    ConnectionTestGuard &operator=(const ConnectionTestGuard &) = delete;

private:
    QWidget *m_window;
    // Refers to the caller's pointer, which must outlive the guard.
    QPointer<QWidget> &m_notice;
    KeptFocus m_focus;
};

} // namespace

// Builds and owns its own SignListFile over list and host, then FormCreate loads the start-up
// list.
TFormUserSet::TFormUserSet(SignList &list, SignListHost &host, QWidget *parent)
    : QDialog(parent), m_ownFile(std::make_unique<SignListFile>(list, host)), m_file(*m_ownFile)
{
    buildWindow();
    FormCreate();
}

// The file belongs to the caller and must outlive the window; nothing is loaded here, the grid
// only shows what the file already holds.
TFormUserSet::TFormUserSet(SignListFile &file, QWidget *parent)
    : QDialog(parent), m_file(file)
{
    buildWindow();
    RefreshGrid();
}

void TFormUserSet::buildWindow()
{
    setWindowTitle(language().text(Caption::FormUserSetCaption));

    UserGrid = new QTableWidget(this);
    UserGrid->setColumnCount(SignList::ColumnCount);
    UserGrid->verticalHeader()->hide();
    UserGrid->verticalHeader()->setDefaultSectionSize(18);
    // Cells are never edited in place; sign values change only through TFormSignInput, and ticks
    // through the delegate.
    UserGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UserGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UserGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont gridFont(QStringLiteral("MS Sans Serif"));
    gridFont.setPointSize(GridFontPoints);
    UserGrid->setFont(gridFont);
    QPalette pal = UserGrid->palette();
    pal.setColor(QPalette::Highlight, Qt::black);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    UserGrid->setPalette(pal);
    // Parented to the grid, so it is destroyed with it.
    UserGrid->setItemDelegate(new SignGridDelegate(list(), UserGrid));
    // The previous row and column of the signal are dropped.
    connect(UserGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { UserGridCurrentCellChanged(row, column); });
    connect(UserGrid, &QTableWidget::itemChanged, this, &TFormUserSet::UserGridItemChanged);
    // Tab leaves the grid (the arrow keys move between its cells).
    UserGrid->setTabKeyNavigation(false);
    // A screen reader's Toggle on a tick changes it.
    CheckListAccessible::markCheckList(UserGrid);

    auto button = [this](Caption key) {
        auto *b = new QPushButton(language().text(key), this);
        // Without auto-default, Enter does not press whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    btnCheck = button(Caption::FormUserSetbtnCheck);
    btnConnect = button(Caption::FormUserSetbtnConnect);
    btnOpen = button(Caption::FormUserSetbtnOpen);
    btnSave = button(Caption::FormUserSetbtnSave);
    btnAdd = button(Caption::FormUserSetbtnAdd);
    btnModify = button(Caption::FormUserSetbtnModify);
    btnDelete = button(Caption::FormUserSetbtnDelete);
    BitBtnOk = button(Caption::BtnCon);
    btnCancel = button(Caption::BtnCancel);
    connect(btnCheck, &QPushButton::clicked, this, &TFormUserSet::btnCheckClick);
    connect(btnConnect, &QPushButton::clicked, this, &TFormUserSet::btnConnectClick);
    connect(btnOpen, &QPushButton::clicked, this, &TFormUserSet::btnOpenClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormUserSet::btnSaveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFormUserSet::btnAddClick);
    connect(btnModify, &QPushButton::clicked, this, &TFormUserSet::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormUserSet::btnDeleteClick);
    // Neither applies nor undoes anything: they only close the window.
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *commands = new QHBoxLayout;
    // Command buttons run left to right in this order, pushed left by the stretch.
    for (QPushButton *b : {btnCheck, btnConnect, btnOpen, btnSave, btnAdd, btnModify, btnDelete})
        commands->addWidget(b);
    commands->addStretch();
    auto *closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(BitBtnOk);
    closing->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UserGrid, 1);
    layout->addLayout(commands);
    layout->addLayout(closing);

    // Column widths are set first, because the window's width is their sum plus 40 pixels, at 360
    // pixels high.
    SetGridHeader();
    int width = 0;
    for (int c = 0; c < SignList::ColumnCount; ++c)
        width += UserGrid->columnWidth(c);
    resize(width + 40, 360);
}

// Defined here, where SignListFile's header is included, for the owned file's destruction.
TFormUserSet::~TFormUserSet() = default;

// These accessors all forward to m_file, so the window works on whatever list and host the file
// holds.
SignList &TFormUserSet::list() const
{
    return m_file.signList();
}

SignListHost &TFormUserSet::host() const
{
    return m_file.host();
}

bool TFormUserSet::standsIn() const
{
    return m_file.standsIn();
}

QString TFormUserSet::loadProblem() const
{
    return m_file.loadProblem();
}

// Refreshes only on the change from hidden to shown, not on repeated show calls.
void TFormUserSet::setVisible(bool visible)
{
    // The list may have been loaded or saved while the window was hidden.
    if (visible && !isVisible())
        RefreshGrid();
    // The pictures come from the style's image files, whose reading costs
    // time; the window is seldom opened, so they are put on when it first
    // shows, before it is laid out.
    if (visible && !m_picturesSet) {
        // Set first, so the pictures and hints are put on once per window.
        m_picturesSet = true;
        // These five take their captions from the language file, whose built-in
        // texts leave them empty; a picture says what each does.
        const std::pair<QPushButton *, QStyle::StandardPixmap> pictures[] = {
            {btnOpen, QStyle::SP_DialogOpenButton},     {btnSave, QStyle::SP_DialogSaveButton},
            {btnAdd, QStyle::SP_FileDialogNewFolder},   {btnModify, QStyle::SP_FileDialogDetailedView},
            {btnDelete, QStyle::SP_TrashIcon},
        };
        for (const auto &[b, picture] : pictures)
            b->setIcon(style()->standardIcon(picture));
        // With a picture and no caption, a tool tip says what the button does.
        const FLanguage &L = language();
        const std::pair<QPushButton *, QString> hints[] = {
            {btnOpen, L.either("Open a sign list", "전광판 목록 열기")},
            {btnSave, L.either("Save the sign list", "전광판 목록 저장")},
            {btnAdd, L.either("Add a sign", "전광판 추가")},
            {btnModify, L.either("Change the chosen sign", "선택한 전광판 수정")},
            {btnDelete, L.either("Delete the chosen sign", "선택한 전광판 삭제")},
        };
        for (const auto &[b, hint] : hints) {
            // A tool tip already set, for example by the language file, is kept.
            if (b->toolTip().isEmpty())
                b->setToolTip(hint);
        }
    }
    QDialog::setVisible(visible);
}

const FLanguage &TFormUserSet::language() const
{
    return host().language();
}

// A folder "base" becomes "base/Sys", "base/" also gives "base/Sys", and an empty folder gives the
// relative "Sys".
QString TFormUserSet::sysFolder() const
{
    QString folder = host().signListSettings().programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Sys");
}

void TFormUserSet::SetGridHeader()
{
    // At 10 points, column 0 gets 10 x 4 - 12 = 28 pixels and column 9 gets 388, unless its
    // heading needs more.
    const int points = UserGrid->font().pointSize() > 0 ? UserGrid->font().pointSize() : GridFontPoints;
    QStringList captions;
    for (int c = 0; c < SignList::ColumnCount; ++c)
        captions << language().numbered(CaptionFamily::FormUserSetGrid, c + 1);
    UserGrid->setHorizontalHeaderLabels(captions);
    // A column is never narrower than its heading, whatever the font and language.
    for (int c = 0; c < SignList::ColumnCount; ++c)
        UserGrid->setColumnWidth(c, qMax(points * WidthFactors[c] - 12, UserGrid->horizontalHeader()->sectionSizeHint(c)));
}

// setText, setCheckState and setCurrentCell all emit grid signals; m_refreshing makes both
// handlers ignore them. Items are created on first need and reused afterwards.
void TFormUserSet::RefreshGrid()
{
    m_refreshing = true;
    UserGrid->setRowCount(list().rowCount());
    for (int r = 0; r < list().rowCount(); ++r)
        for (int c = 0; c < SignList::ColumnCount; ++c) {
            QTableWidgetItem *item = UserGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                UserGrid->setItem(r, c, item);
            }
            item->setText(list().cell(r, c));
            if (c == SignList::ColSend) {
                // Read out as a check box with its state.
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(list().rowSend(r) ? Qt::Checked : Qt::Unchecked);
            }
        }
    // The column is never below ColName, so no current column (-1) becomes ColName; with no
    // current row in the list the grid's current cell is left as it is.
    if (list().current() >= 0)
        UserGrid->setCurrentCell(list().current(), qMax(UserGrid->currentColumn(), int(SignList::ColName)));
    // Tick boxes read the list directly, so a repaint is needed even where no item text changed.
    UserGrid->viewport()->update();
    m_refreshing = false;
}

void TFormUserSet::UserGridCurrentCellChanged(int row, int column)
{
    // Row -1 comes when the grid loses its current cell, for example when it is emptied, and is
    // ignored.
    if (m_refreshing || row < 0)
        return;
    Q_UNUSED(column)
    list().setCurrent(row);
    UserGrid->viewport()->update();
}

void TFormUserSet::UserGridItemChanged(QTableWidgetItem *item)
{
    // Only the tick column's items stand for list state.
    if (m_refreshing || item->column() != SignList::ColSend)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    // Toggles only when item and list disagree, so a repeated signal with the same state cannot
    // flip the row back.
    if (ticked != (list().rowSend(item->row()) != 0))
        list().toggleSend(item->row());
    UserGrid->viewport()->update();
}

bool TFormUserSet::LoadSignFile(const QString &fileName)
{
    // On a failed load the grid is left exactly as it was.
    if (!m_file.load(fileName))
        return false;
    SetGridHeader();
    RefreshGrid();
    return true;
}

bool TFormUserSet::SaveSignFile(const QString &fileName, QString *reason)
{
    // On failure the file fills reason, when given, and the grid is not refreshed.
    if (!m_file.save(fileName, reason))
        return false;
    RefreshGrid();
    return true;
}

void TFormUserSet::FormCreate()
{
    // The start-up load's result is not checked; the grid shows whatever the list holds
    // afterwards.
    m_file.loadAtStartUp();
    SetGridHeader();
    RefreshGrid();
}

void TFormUserSet::PrepareForMenu()
{
    // The selector is filled only when a list was loaded.
    if (m_file.loadLastOrDefault())
        m_file.fillSelector(host().selectedSignName());
    SetGridHeader();
    RefreshGrid();
    // The file and edit buttons are made visible for the menu path.
    for (QPushButton *b : {btnOpen, btnSave, btnAdd, btnModify, btnDelete})
        b->setVisible(true);
}

void TFormUserSet::ShowFromMenu()
{
    PrepareForMenu();
    exec();
}

void TFormUserSet::btnCheckClick()
{
    list().checkAll();
    RefreshGrid();
}

void TFormUserSet::btnConnectClick()
{
    // Parented to this window and non-modal, with its buttons hidden, so it only shows the two
    // texts between blank lines.
    auto *notice = new TFormMessage(this);
    notice->setWindowModality(Qt::NonModal);
    notice->btnYes->hide();
    notice->btnNo->hide();
    notice->btnCancel->hide();
    notice->laMessage->setAlignment(Qt::AlignCenter);
    notice->laMessage->setText(QStringLiteral("\n ") + language().text(Caption::Message56) + QStringLiteral("\n\n ")
                               + language().text(Caption::Message57) + QStringLiteral("\n"));
    notice->setFixedSize(394, 160);
    notice->laMessage->setGeometry(5, 18, 384, 70);

    // The guard lives to the end of the method, so RefreshGrid below still runs with the window
    // disabled and the notice up.
    ConnectionTestGuard guard(this, WaitNotice, notice);
    // Any exception from the test is swallowed here.
    try {
        list().runConnectionTest(host());
    } catch (...) {
        // The marks set so far stay; the window comes back through the guard.
    }
    RefreshGrid();
}

QString TFormUserSet::chooseSignFile(bool save)
{
    const QString folder = sysFolder();
    // Creates the Sys folder so the chooser can start in it; a failure to create it is not
    // checked.
    QDir().mkpath(folder);
    ModalSeam::FileRequest request;
    request.save = save;
    request.title = save ? language().either("Save SignBoard Setup File", "전광판 목록 저장")
                         : language().either("Open SignBoard Setup File", "전광판 목록 열기");
    request.folder = folder;
    request.filter = SignFileFilter;
    // Saving starts at the list in use, as a plain "save" would write it.
    const QString inUse = host().signListSettings().LastMultiFile;
    if (save && !inUse.isEmpty()) {
        // A relative LastMultiFile is taken from programFolder; an absolute one stays as it is. If
        // its folder is gone, the chooser starts in Sys but still suggests the name.
        const QFileInfo info(QDir(host().signListSettings().programFolder).filePath(inUse));
        if (info.dir().exists())
            request.folder = info.absolutePath();
        request.suggestedName = info.fileName();
    }
    // An empty result means nothing was chosen, which both callers treat as a cancel.
    return ChooseFileName(this, request, QStringLiteral("Ssf"));
}

void TFormUserSet::btnOpenClick()
{
    const QString chosen = chooseSignFile(false);
    if (chosen.isEmpty())
        return;
    // The setting names the list in use, so it follows only a list that loaded.
    if (LoadSignFile(chosen))
        host().setLastMultiFile(chosen);
}

void TFormUserSet::btnSaveClick()
{
    const QString chosen = chooseSignFile(true);
    if (chosen.isEmpty())
        return;

    // Only the name is measured, not its folder: a name of more than 100 characters is refused
    // with a message and nothing is saved.
    if (QFileInfo(chosen).fileName().size() > 100) {
        const QString first = language().text(Caption::Message52);
        const QString second = language().text(Caption::Message53);
        host().showMessageBox(oneButtonBox(QStringLiteral("\r\n") + first + QStringLiteral("\r\n\r\n") + second
                                               + QStringLiteral("\r\n"),
                                           language().text(Caption::MessageButton04), int(second.size()) - 2, 5));
        return;
    }
    // A failed save has told the user why; the list in use and the setting stay.
    if (SaveSignFile(chosen))
        host().setLastMultiFile(chosen);
}

void TFormUserSet::runEditor()
{
    // rowsChanged refreshes the grid while the editor is still open.
    SignEditor = new TFormSignInput(list(), host(), this);
    connect(SignEditor, &TFormSignInput::rowsChanged, this, &TFormUserSet::RefreshGrid);
    // When editorRunner is set it runs the editor in place of the modal exec.
    if (editorRunner)
        editorRunner(*SignEditor);
    else
        SignEditor->exec();
    // Deleted as soon as it returns, then the grid shows the list as the editor left it.
    delete SignEditor.data();
    SignEditor = nullptr;
    RefreshGrid();
}

void TFormUserSet::btnAddClick()
{
    // A negative result means no sign was added and no editor opens; the editor then works on the
    // list's current row.
    if (list().addSign() < 0)
        return;
    RefreshGrid();
    runEditor();
}

void TFormUserSet::btnModifyClick()
{
    // With no current row there is nothing to change.
    if (list().current() < 0)
        return;
    runEditor();
}

void TFormUserSet::btnDeleteClick()
{
    // The grid is refreshed only when deleteSign reports that a row was removed.
    if (list().deleteSign(list().current()))
        RefreshGrid();
}
