/*
 * Builds the About box at fixed pixel positions: a drawn dot-matrix logo, three caption lines, a
 * home-page link, a contact line and an OK button that accepts. The dialog filters mouse events on
 * the link label to show a pressed look, and it opens the address only when the button is released
 * over the label. On showing, the box centres itself on its screen.
 */
#include "common/formabout.h"

#include "language/flanguage.h"

#include "common/aboutlink.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace {

// A small picture of a two-colour dot matrix: a red "L" in a green frame.
QPixmap logoPicture()
{
    // The 13 by 7 grid at 4.8 px steps with 3.6 px dots ends at 1 + 12 × 4.8 + 3.6 = 62.2 across
    // and 1 + 6 × 4.8 + 3.6 = 33.4 down, inside the 64 × 35 picture.
    QPixmap pix(64, 35);
    pix.fill(Qt::black);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 13; ++col) {
            const bool frame = row == 0 || row == 6 || col == 0 || col == 12;
            // The letter is column 5 from row 2 to row 4, plus row 4 from column 5 to column 7 as
            // the foot of the L; both lie inside the frame.
            const bool letter = (col == 5 && row >= 2 && row <= 4) || (row == 4 && col >= 5 && col <= 7);
            QColor c(40, 40, 40);
            if (frame)
                c = QColor(0, 200, 0);
            else if (letter)
                c = QColor(230, 0, 0);
            p.setBrush(c);
            p.drawEllipse(QRectF(1 + col * 4.8, 1 + row * 4.8, 3.6, 3.6));
        }
    }
    return pix;
}

QLabel *centredLabel(QWidget *parent, const QString &text, int top)
{
    // Labels are 200 wide at x 16, so they sit centred in the 232-wide form (16 + 200 + 16).
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Taller than designed when the font needs it, so the text is never cut.
    label->setGeometry(16, top, 200, std::max(13, label->fontMetrics().height()));
    return label;
}

} // namespace

QString aboutVersionText(const QString &fileVersion)
{
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    // Missing parts add nothing: "5" gives "5." and "2.0" gives "2.0".
    return parts.value(0) + QLatin1Char('.') + parts.value(1) + parts.value(2);
}

TFormAbout::TFormAbout(const QString &homePage, const FLanguage &language, QWidget *owner, const QFont &mainFont)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_homePage(homePage)
{
    setFont(mainFont);
    setWindowTitle(language.text(Caption::FormAboutCaption));
    setFixedSize(232, 226);

    Image1 = new QLabel(this);
    Image1->setPixmap(logoPicture());
    Image1->setGeometry(88, 32, 64, 35);

    Label1 = centredLabel(this, language.text(Caption::FormAboutLabel1), 84);
    Label2 = centredLabel(this, language.text(Caption::FormAboutLabel2), 111);
    Label3 = centredLabel(this, language.text(Caption::FormAboutLabel3), 132);

    // The link and the contact line keep their own face but take the form's size.
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    // A form font sized in pixels gives the link a pixel size, and one sized in points gives it a
    // point size, so the link matches the form whichever way its size was set.
    if (mainFont.pixelSize() > 0)
        linkFont.setPixelSize(mainFont.pixelSize());
    else
        linkFont.setPointSizeF(mainFont.pointSizeF());

    // The address shown is the one a click opens.
    Label4 = centredLabel(this, AboutLink::shownAddress(homePage), 154);
    QFont underlined = linkFont;
    underlined.setUnderline(true);
    Label4->setFont(underlined);
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(blue);
    Label4->setCursor(Qt::PointingHandCursor);
    // The dialog sees this label's mouse events first; eventFilter turns them into the pressed
    // look and the click.
    Label4->installEventFilter(this);

    Label6 = centredLabel(this, QStringLiteral("문의: 시스템 관리자"), 173);
    Label6->setFont(linkFont);
    QPalette black = Label6->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label6->setPalette(black);
    Label6->setCursor(Qt::PointingHandCursor);

    BSave = new QPushButton(QStringLiteral("확인(&O)"), this);
    BSave->setGeometry(82, 192, 73, 30);
    connect(BSave, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label4) {
        if (event->type() == QEvent::MouseButtonPress) {
            QFont f = Label4->font();
            f.setItalic(true);
            Label4->setFont(f);
            // Consuming the press keeps the label from handling it, and the italic face shows the
            // label as pressed until the button is released.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            QFont f = Label4->font();
            f.setItalic(false);
            Label4->setFont(f);
            // The address opens only when the button is released inside the label, so pressing and
            // dragging off cancels the click.
            if (Label4->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                Label4Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::Label4Click()
{
    // Nothing is reported when the address is not one we hand to the desktop.
    AboutLink::open(AboutLink::shownAddress(m_homePage));
}

void TFormAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog falls back to the primary screen when it has no screen yet, and it stays where it
    // is when there is no screen at all.
    QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (where)
        move(where->availableGeometry().center() - rect().center());
}
