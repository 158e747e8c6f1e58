#include "common/formmessage.h"

#include "common/messageboxgeometry.h"
#include "common/modalseam.h"
#include "common/screenfit.h"
#include "common/wrappinglabel.h"
#include "platform/shownname.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <memory>

TFormMessage::TFormMessage(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);

    // A long line wraps (a long path inside itself) rather than run past the box's edges.
    laMessage = new WrappingLabel(this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    // Texts often carry file names or replies from a sign: never interpret them.
    laMessage->setTextFormat(Qt::PlainText);
    laMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);
    laMessage->setFont(labelFont);

    auto makeButton = [this](const char *name, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setAutoDefault(true);
        return b;
    };
    btnYes = makeButton("btnYes", QStyle::SP_DialogYesButton);
    btnNo = makeButton("btnNo", QStyle::SP_DialogNoButton);
    btnCancel = makeButton("btnCancel", QStyle::SP_DialogCancelButton);
    setTabOrder(btnYes, btnNo);
    setTabOrder(btnNo, btnCancel);

    connect(btnYes, &QPushButton::clicked, this, &TFormMessage::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TFormMessage::btnNoClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormMessage::btnCancelClick);
}

void TFormMessage::setup(const MessageBoxRequest &request, const QString &caption)
{
    setWindowTitle(caption);

    QPalette pal = laMessage->palette();
    pal.setColor(QPalette::WindowText, request.color);
    laMessage->setPalette(pal);
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The box's own line breaks stay; any other control or direction mark
    // (in a name, in a peer's words) is shown escaped, as on the status bar.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = withoutControls(line);
    laMessage->setText(lines.join(QLatin1Char('\n')));

    // Sized as designed where the screen has room, else no wider than the
    // screen, and as tall as the wrapped text needs.
    const MessageBoxGeometry g =
        fitMessageBox(messageBoxGeometry(request.chars, request.lines, request.buttons), request.buttons,
                      roomInside(this).width(), [this](int width) { return laMessage->heightForWidth(width); });
    setFixedSize(g.width, g.height);
    laMessage->setGeometry(g.label);

    QPushButton *buttons[3] = {btnYes, btnNo, btnCancel};
    const QString captions[3] = {request.button1, request.button2, request.button3};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setGeometry(g.buttons[size_t(i)]);
        buttons[i]->setVisible(g.visible[size_t(i)]);
        buttons[i]->setText(captions[i]);
    }
}


void TFormMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        const QRect ownerFrame = owner->window()->frameGeometry();
        move(ownerFrame.center() - rect().center());
    }
    btnYes->setFocus(Qt::OtherFocusReason);
}

void TFormMessage::btnYesClick() { answer(MbFirst); }
void TFormMessage::btnNoClick() { answer(MbSecond); }
void TFormMessage::btnCancelClick() { answer(MbThird); }

void TFormMessage::answer(int value)
{
    Tag = value;
    done(QDialog::Accepted);
}

int ShowMessageBox(QWidget *owner, const MessageBoxRequest &request, const QString &caption)
{
    MessageBoxRequest titled = request;
    if (titled.caption.isEmpty())
        titled.caption = caption;
    if (const std::optional<int> answered = ModalSeam::answerMessage(titled))
        return *answered;

    auto form = std::make_unique<TFormMessage>(owner);
    form->setup(titled, titled.caption);
    form->exec();
    return form->Tag;
}
