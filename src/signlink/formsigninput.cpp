/*
 * Edits the sign list one row at a time: the row's link kind, its kind-specific fields, its size
 * in modules and its notice. ShowRow copies the row's cells into the fields and snapshots them
 * with fieldsState. leaveShownRow compares the fields with that snapshot, so moving through First,
 * Prev, Next or Last first asks whether to apply unapplied edits. BApplyClick builds a
 * SignList::SignEdit from the checked kind's fields, applies it to the current row, takes a new
 * snapshot and emits rowsChanged. Port names and settings come from the SignListHost.
 */
#include "common/comboentrykeeper.h"
#include "language/flanguage.h"
#include "language/sizetexts.h"
#include "signlink/formsigninput.h"

#include "signlink/linksettings.h"
#include "signlink/signlist.h"
#include "platform/trim.h"
#include "signlink/signlisthost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Position in the rate list shown for a serial row that has no port. It selects the seventh item
// of LinkSettings::baudRateTexts.
constexpr int DefaultBaudIndex = 6;

// Accepts no more text than its record field takes in bytes, so a Hangul
// name cannot be longer than the record can hold.
class FieldWidthValidator : public QValidator
{
public:
    FieldWidthValidator(int width, QObject *parent) : QValidator(parent), m_width(width) {}
    // Invalid makes the line edit refuse the keystroke or paste, so the field never holds text
    // that _STSignBoard::fits rejects for its width.
    State validate(QString &input, int &) const override
    {
        return _STSignBoard::fits(input, m_width) ? Acceptable : Invalid;
    }

private:
    int m_width;
};

QLineEdit *fieldEdit(int width, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The character cap and the validator both apply. The shorter limit decides for any given
    // text.
    edit->setMaxLength(width);
    edit->setValidator(new FieldWidthValidator(width, edit));
    return edit;
}

// 1..99 keeps every value at two digits, which twoDigits writes and ShowRow reads back with
// left(2) and right(2). With no wrapping, stepping up at 99 stays at 99.
QSpinBox *numberBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(1, 99);
    box->setWrapping(false);
    return box;
}

QString twoDigits(int value)
{
    // Pads to at least two digits: 7 gives "07". A three-digit value would not be cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A decimal number, or nothing.
std::optional<int> number(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are ignored: " 12 " gives 12, while "ab" or "" gives nothing.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

TFormSignInput::TFormSignInput(SignList &list, SignListHost &host, QWidget *parent)
    : QDialog(parent), m_list(list), m_host(host)
{
    setWindowTitle(language().text(Caption::FormSignInputCaption));

    Label7 = new QLabel(this);
    Label7->setAlignment(Qt::AlignCenter);

    rbSerial = new QRadioButton(language().text(Caption::FormComportrbSerial), this);
    rbLAN = new QRadioButton(language().text(Caption::FormComportrbLAN), this);
    rbCDMA = new QRadioButton(QStringLiteral("CDMA"), this);
    rbCDMA->hide();
    m_kinds = new QButtonGroup(this);
    // The ids are the link kinds, so m_kinds->checkedId() in fieldsState gives the kind itself, or
    // -1 when no choice is checked.
    m_kinds->addButton(rbSerial, lkSerial);
    m_kinds->addButton(rbLAN, lkLan);
    m_kinds->addButton(rbCDMA, lkCdma);
    for (QRadioButton *rb : {rbSerial, rbLAN, rbCDMA})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires both for the button turning off and for the one turning on. Reacting
            // only to on runs rbSerialClick once per change.
            if (on)
                rbSerialClick();
        });

    gbSerial = new QGroupBox(this);
    Label10 = new QLabel(language().text(Caption::FormSignInputLabel2), gbSerial);
    UpDownSignNo = numberBox(gbSerial);
    Label13 = new QLabel(language().text(Caption::FormSignInputLabel3), gbSerial);
    Edit10 = fieldEdit(_STSignBoard::BoardNameWidth, gbSerial);
    Label8 = new QLabel(language().text(Caption::FormComportLabel1), gbSerial);
    ComBox1 = new QComboBox(gbSerial);
    ComBox1->setEditable(true);
    // A typed text stays a text: the lists hold only the ports and the seven rates.
    ComBox1->setInsertPolicy(QComboBox::NoInsert);
    // The port text typed into the combo is held to the record's ComIPWidth, just like the LAN
    // address field.
    ComBox1->lineEdit()->setValidator(new FieldWidthValidator(_STSignBoard::ComIPWidth, ComBox1));
    Label9 = new QLabel(language().text(Caption::FormComportLabel2), gbSerial);
    BaudBox1 = new QComboBox(gbSerial);
    BaudBox1->setEditable(true);
    BaudBox1->setInsertPolicy(QComboBox::NoInsert);
    BaudBox1->addItems(LinkSettings::baudRateTexts());
    BaudBox1->lineEdit()->setValidator(new FieldWidthValidator(_STSignBoard::BaudPortWidth, BaudBox1));
    auto *serialGrid = new QGridLayout(gbSerial);
    serialGrid->addWidget(Label10, 0, 0);
    serialGrid->addWidget(UpDownSignNo, 0, 1);
    serialGrid->addWidget(Label13, 1, 0);
    serialGrid->addWidget(Edit10, 1, 1);
    serialGrid->addWidget(Label8, 2, 0);
    serialGrid->addWidget(ComBox1, 2, 1);
    serialGrid->addWidget(Label9, 3, 0);
    serialGrid->addWidget(BaudBox1, 3, 1);

    gbLAN = new QGroupBox(this);
    Label1 = new QLabel(language().text(Caption::FormSignInputLabel3), gbLAN);
    Edit1 = fieldEdit(_STSignBoard::BoardNameWidth, gbLAN);
    Label2 = new QLabel(language().text(Caption::FormComportLabel5), gbLAN);
    Edit2 = fieldEdit(_STSignBoard::ComIPWidth, gbLAN);
    Label3 = new QLabel(language().text(Caption::FormComportLabel6), gbLAN);
    Edit3 = fieldEdit(_STSignBoard::BaudPortWidth, gbLAN);
    cbDDNS = new QCheckBox(language().text(Caption::FormComportcbDDNS), gbLAN);
    auto *lanGrid = new QGridLayout(gbLAN);
    lanGrid->addWidget(Label1, 0, 0);
    lanGrid->addWidget(Edit1, 0, 1);
    lanGrid->addWidget(Label2, 1, 0);
    lanGrid->addWidget(Edit2, 1, 1);
    lanGrid->addWidget(Label3, 2, 0);
    lanGrid->addWidget(Edit3, 2, 1);
    lanGrid->addWidget(cbDDNS, 3, 1);

    GroupBox1 = new QGroupBox(this);
    Label11 = new QLabel(QStringLiteral("Name :"), GroupBox1);
    Edit8 = fieldEdit(_STSignBoard::BoardNameWidth, GroupBox1);
    Label12 = new QLabel(QStringLiteral("Phone No :"), GroupBox1);
    Edit9 = fieldEdit(_STSignBoard::BoardNoWidth, GroupBox1);
    auto *cdmaGrid = new QGridLayout(GroupBox1);
    cdmaGrid->addWidget(Label11, 0, 0);
    cdmaGrid->addWidget(Edit8, 0, 1);
    cdmaGrid->addWidget(Label12, 1, 0);
    cdmaGrid->addWidget(Edit9, 1, 1);
    // Shown nowhere, like rbCDMA. Only a row whose kind is lkCdma checks that choice, which
    // enables these fields while they stay invisible.
    GroupBox1->hide();

    // The untitled groups of the three link kinds are named by their choices;
    // the serial and LAN groups repeat a caption.
    gbSerial->setAccessibleName(rbSerial->text());
    gbLAN->setAccessibleName(rbLAN->text());
    GroupBox1->setAccessibleName(rbCDMA->text());

    Label4 = new QLabel(language().text(Caption::FormSignSetinggbSignSize), this);
    // The size's two boxes stand on either side of an "X": height, then width
    // in modules (the sign list keeps the height first), each captioned, as
    // the settings give the width first.
    const bool korean = language().isKorean();
    lbHeight = new QLabel(SizeTexts::height(korean), this);
    Edit4 = numberBox(this);
    Label5 = new QLabel(QStringLiteral("X"), this);
    lbWidth = new QLabel(SizeTexts::width(korean), this);
    Edit5 = numberBox(this);
    Label6 = new QLabel(language().text(Caption::FormSignInputLabel4), this);
    Edit4->setAccessibleName(Label4->text() + QLatin1Char(' ') + lbHeight->text());
    Edit5->setAccessibleName(Label4->text() + QLatin1Char(' ') + lbWidth->text());
    Edit6 = fieldEdit(_STSignBoard::NoticeWidth, this);

    BFirst = new QPushButton(language().text(Caption::FormSignInputBtnFirst), this);
    BRev = new QPushButton(language().text(Caption::FormSignInputBtnRev), this);
    BNext = new QPushButton(language().text(Caption::FormSignInputBtnNext), this);
    BLast = new QPushButton(language().text(Caption::FormSignInputBtnLast), this);
    BApply = new QPushButton(language().text(Caption::BtnApply), this);
    BCancel = new QPushButton(language().text(Caption::BtnCancel), this);
    // With no button auto-default and none made default, Enter in a field presses none of these
    // buttons, so it neither moves to another row nor applies.
    for (QPushButton *b : {BFirst, BRev, BNext, BLast, BApply, BCancel})
        b->setAutoDefault(false);
    connect(BFirst, &QPushButton::clicked, this, &TFormSignInput::BFirstClick);
    connect(BRev, &QPushButton::clicked, this, &TFormSignInput::BRevClick);
    connect(BNext, &QPushButton::clicked, this, &TFormSignInput::BNextClick);
    connect(BLast, &QPushButton::clicked, this, &TFormSignInput::BLastClick);
    connect(BApply, &QPushButton::clicked, this, &TFormSignInput::BApplyClick);
    connect(BCancel, &QPushButton::clicked, this, &TFormSignInput::BCancelClick);

    auto *kinds = new QHBoxLayout;
    kinds->addWidget(rbSerial);
    kinds->addWidget(rbLAN);
    kinds->addWidget(rbCDMA);
    kinds->addStretch();
    auto *groups = new QHBoxLayout;
    groups->addWidget(gbSerial);
    groups->addWidget(gbLAN);
    groups->addWidget(GroupBox1);
    auto *size = new QHBoxLayout;
    size->addWidget(Label4);
    size->addWidget(lbHeight);
    size->addWidget(Edit4);
    size->addWidget(Label5);
    size->addWidget(lbWidth);
    size->addWidget(Edit5);
    size->addStretch();
    auto *notice = new QHBoxLayout;
    notice->addWidget(Label6);
    notice->addWidget(Edit6, 1);
    auto *nav = new QHBoxLayout;
    for (QPushButton *b : {BFirst, BRev, BNext, BLast})
        nav->addWidget(b);
    nav->addStretch();
    nav->addWidget(BApply);
    nav->addWidget(BCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label7);
    layout->addLayout(kinds);
    layout->addLayout(groups);
    layout->addLayout(size);
    layout->addLayout(notice);
    layout->addLayout(nav);

    // Runs last, since ShowRow touches nearly every widget created above.
    FormCreate();
}

const FLanguage &TFormSignInput::language() const
{
    return m_host.language();
}

void TFormSignInput::FillPortList()
{
    // Clearing also empties the edit text. ShowRow sets the row's port again afterwards.
    ComBox1->clear();
    QStringList names = m_host.serialPortNames();
    names.sort();
    ComBox1->addItems(names);
}

// The row must be shown before the buttons are set. With 0 or 1 rows all four navigation buttons
// are off. With 3 rows and r = 0, First and Prev are off while Next and Last are on.
void TFormSignInput::FormCreate()
{
    const int r = m_list.current();
    FillPortList();
    ShowRow(r);
    const int last = m_list.rowCount() - 1;
    if (m_list.rowCount() <= 1) {
        for (QPushButton *b : {BFirst, BRev, BNext, BLast})
            b->setEnabled(false);
    } else {
        BFirst->setEnabled(r > 0);
        BRev->setEnabled(r > 0);
        BNext->setEnabled(r < last);
        BLast->setEnabled(r < last);
    }
}

void TFormSignInput::ShowRow(int row)
{
    // An out-of-range row, such as -1 in an empty list, leaves the fields and the snapshot as they
    // were.
    if (row < 0 || row >= m_list.rowCount())
        return;
    auto cell = [&](int column) { return trimRight(m_list.cell(row, column)); };

    Label7->setText(m_list.cell(row, SignList::ColNo) + language().text(Caption::FormSignInputLabel1));

    const quint8 kind = m_list.rowLinkKind(row);
    // Any kind other than serial or CDMA is shown as LAN.
    QRadioButton *radio = kind == lkSerial ? rbSerial : kind == lkCdma ? rbCDMA : rbLAN;
    radio->setChecked(true);
    // Called directly because setChecked on an already-checked button emits no toggled signal.
    rbSerialClick();

    if (radio == rbSerial) {
        // The board number's last two characters give the sign number: "SignBoard07" gives 7, and
        // "SignBoardxx" gives 1.
        UpDownSignNo->setValue(number(cell(SignList::ColBoardNo).right(2)).value_or(1));
        const QString port = m_list.cell(row, SignList::ColComIP);
        // An empty port or a single blank counts as no port. Such a row shows the first listed
        // port and the default rate.
        if (!port.isEmpty() && port != QLatin1String(" ")) {
            // The row's port is the current entry, offered where this computer does not list it.
            ComboEntryKeeper::offer(ComBox1, cell(SignList::ColComIP));
            // A rate missing from the list gives index -1, which empties the rate box.
            BaudBox1->setCurrentIndex(BaudBox1->findText(cell(SignList::ColBaudPort)));
        } else {
            ComBox1->setCurrentIndex(ComBox1->count() > 0 ? 0 : -1);
            BaudBox1->setCurrentIndex(DefaultBaudIndex);
        }
        // The LAN fields are cleared so a previous row's address does not count as part of this
        // serial row's state.
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
        Edit10->setText(cell(SignList::ColName));
    } else if (radio == rbCDMA) {
        Edit8->setText(cell(SignList::ColName));
        Edit9->setText(cell(SignList::ColBoardNo));
    } else {
        Edit1->setText(cell(SignList::ColName));
        Edit2->setText(cell(SignList::ColComIP));
        Edit3->setText(cell(SignList::ColBaudPort));
        ComBox1->setCurrentIndex(ComBox1->count() > 0 ? 0 : -1);
        BaudBox1->setCurrentIndex(DefaultBaudIndex);
    }
    // Read for every link kind, not only for LAN rows.
    cbDDNS->setChecked(cell(SignList::ColDDNS) == SignList::TrueText);

    // A size part that is not a number shows the smallest size rather than
    // keeping the previous row's value.
    const QString size = cell(SignList::ColSize);
    // For example, "16 X 96" shows height 16 and width 96. An empty size cell leaves both boxes at
    // the values of the row shown before.
    if (!size.isEmpty()) {
        Edit4->setValue(number(size.left(2)).value_or(1));
        Edit5->setValue(number(size.right(2)).value_or(1));
    }
    Edit6->setText(cell(SignList::ColNotice));
    // The snapshot is taken after every field is set, so merely showing a row never counts as an
    // edit.
    m_shownState = fieldsState();
}

QString TFormSignInput::fieldsState() const
{
    QStringList state{QString::number(m_kinds->checkedId()), QString::number(UpDownSignNo->value()),
                      ComBox1->currentText(), BaudBox1->currentText(), QString::number(cbDDNS->isChecked()),
                      QString::number(Edit4->value()), QString::number(Edit5->value())};
    for (const QLineEdit *e : {Edit1, Edit2, Edit3, Edit6, Edit8, Edit9, Edit10})
        state << e->text();
    // The NUL separator stops neighbouring texts from running together. Without it, fields
    // "ab","c" and "a","bc" would give the same state.
    return state.join(QChar(0));
}

// Returns true to allow the move. Unchanged fields allow it without asking. The first answer
// applies the edits and then moves, the second moves and drops them, and any other answer keeps
// the row.
bool TFormSignInput::leaveShownRow()
{
    if (fieldsState() == m_shownState)
        return true;
    const QString question = language().either(
        "The changes to this sign are not applied yet. Apply them before moving on?",
        "이 전광판에서 바꾼 내용이 아직 적용되지 않았습니다. 옮기기 전에 적용하시겠습니까?");
    const int answer = m_host.showMessageBox(
        questionBox(question, language().messageButton(1), language().messageButton(2), language().messageButton(3)));
    if (answer == MbFirst)
        BApplyClick();
    return answer == MbFirst || answer == MbSecond;
}

void TFormSignInput::rbSerialClick()
{
    const QList<QWidget *> serial{Label10, UpDownSignNo, Label8, Label9, ComBox1, BaudBox1, Label13, Edit10};
    const QList<QWidget *> lan{Label1, Edit1, Label2, Edit2, Label3, Edit3, cbDDNS};
    const QList<QWidget *> cdma{Label11, Edit8, Label12, Edit9};
    // Every group is disabled first, so exactly the checked kind's fields end up enabled. With no
    // choice checked, all stay disabled.
    for (const auto *group : {&serial, &lan, &cdma})
        for (QWidget *w : *group)
            w->setEnabled(false);
    const QList<QWidget *> *chosen = rbSerial->isChecked() ? &serial
                                     : rbLAN->isChecked()  ? &lan
                                     : rbCDMA->isChecked() ? &cdma
                                                           : nullptr;
    if (chosen)
        for (QWidget *w : *chosen)
            w->setEnabled(true);
}

// A serial sign number of 3 becomes board number "SignBoard03", which ShowRow reads back through
// right(2). A CDMA row takes its port and modem rate from the host's settings rather than from
// fields. A LAN row leaves the board number as SignEdit starts it. The size is written as "HH X
// WW" in the same order ShowRow reads it.
void TFormSignInput::BApplyClick()
{
    const int row = m_list.current();
    if (row < 0)
        return;
    SignList::SignEdit e;
    if (rbSerial->isChecked()) {
        e.linkKind = lkSerial;
        e.name = Edit10->text();
        e.comIP = ComBox1->currentText();
        e.baudPort = BaudBox1->currentText();
        e.boardNo = QStringLiteral("SignBoard") + twoDigits(UpDownSignNo->value());
    } else if (rbCDMA->isChecked()) {
        const SignListSettings settings = m_host.signListSettings();
        e.linkKind = lkCdma;
        e.name = Edit8->text();
        e.comIP = settings.PortUse2;
        e.baudPort = QString::number(LinkSettings::modemBaudRate(settings.BaudRate2));
        e.boardNo = Edit9->text();
    } else {
        e.linkKind = lkLan;
        e.name = Edit1->text();
        e.comIP = Edit2->text();
        e.baudPort = Edit3->text();
    }
    e.ddns = cbDDNS->isChecked();
    e.sizeCell = twoDigits(Edit4->value()) + QStringLiteral(" X ") + twoDigits(Edit5->value());
    e.notice = Edit6->text();
    m_list.applyEdit(row, e);
    // With Multi set, signs that the list finds answering alike are reported after the change.
    if (m_host.signListSettings().Multi)
        SignList::warnAnsweringAlike(m_list.signsAnsweringAlike(language()), m_host, language());
    // A new snapshot is taken so that moving on after Apply does not ask again.
    m_shownState = fieldsState();
    emit rowsChanged();
}

void TFormSignInput::BCancelClick()
{
    // Closes without asking, so unapplied edits to the shown row are dropped.
    reject();
}

bool TFormSignInput::moveTo(int row)
{
    if (!leaveShownRow())
        return false;
    // Shows the row the list reports as current after setCurrent, not the requested number itself.
    m_list.setCurrent(row);
    ShowRow(m_list.current());
    emit rowsChanged();
    return true;
}

void TFormSignInput::BFirstClick()
{
    if (!moveTo(0))
        return;
    BNext->setEnabled(true);
    BLast->setEnabled(true);
    BFirst->setEnabled(false);
    BRev->setEnabled(false);
}

void TFormSignInput::BRevClick()
{
    // At the first row there is no move and the buttons are simply refreshed. If the user keeps
    // the row, the buttons are left untouched.
    if (m_list.current() > 0 && !moveTo(m_list.current() - 1))
        return;
    const bool above = m_list.current() > 0;
    BFirst->setEnabled(above);
    BRev->setEnabled(above);
    BNext->setEnabled(true);
    BLast->setEnabled(true);
}

void TFormSignInput::BNextClick()
{
    // At the last row there is no move and the buttons are simply refreshed. If the user keeps the
    // row, the buttons stay as they were.
    if (m_list.current() < m_list.rowCount() - 1 && !moveTo(m_list.current() + 1))
        return;
    const bool below = m_list.current() < m_list.rowCount() - 1;
    BNext->setEnabled(below);
    BLast->setEnabled(below);
    BFirst->setEnabled(true);
    BRev->setEnabled(true);
}

void TFormSignInput::BLastClick()
{
    if (!moveTo(m_list.rowCount() - 1))
        return;
    BFirst->setEnabled(true);
    BRev->setEnabled(true);
    BNext->setEnabled(false);
    BLast->setEnabled(false);
}
