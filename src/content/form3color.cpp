/*
 * Shows four colour swatches and a larger one, ShapeS, for the selection. Each swatch keeps its
 * colour in the "swatchColour" property and has the dialog as event filter, so a press on it calls
 * SetColor, which repaints ShapeS; after exec the caller reads GetColor.
 */
#include "content/form3color.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm3Color::TForm3Color(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form3Color"));
    setWindowTitle(QStringLiteral("색상 설정 창"));
    // The dialog takes the owner's font, so its captions match the editor's.
    if (owner)
        setFont(owner->font());
    ShapeR = swatch("ShapeR", QColor(255, 0, 0));
    ShapeG = swatch("ShapeG", QColor(0, 255, 0));
    ShapeA = swatch("ShapeA", QColor(255, 255, 0));
    ShapeB = swatch("ShapeB", QColor(0, 0, 0));
    ShapeS = new QFrame(this);
    ShapeS->setObjectName(QStringLiteral("ShapeS"));
    ShapeS->setFixedSize(40, 24);
    ShapeS->setFrameShape(QFrame::Box);
    ShapeS->setAutoFillBackground(true);
    // ShapeS shows black until SetColor is called.
    paintSwatch(ShapeS, m_selected);

    auto *swatches = new QHBoxLayout;
    for (QFrame *f : {ShapeR, ShapeG, ShapeA, ShapeB})
        swatches->addWidget(f);
    auto *selected = new QHBoxLayout;
    selected->addWidget(new QLabel(QStringLiteral("선택된 색: "), this));
    selected->addWidget(ShapeS);
    selected->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("확인(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(swatches);
    main->addLayout(selected);
    main->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Beside the editor's top-left corner, above it.
    if (owner)
        move(owner->window()->frameGeometry().topLeft() + QPoint(30, -100));
}

QFrame *TForm3Color::swatch(const char *name, const QColor &colour)
{
    auto *f = new QFrame(this);
    f->setObjectName(QString::fromLatin1(name));
    f->setFixedSize(32, 32);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    paintSwatch(f, colour);
    // ShapeS has no such property, so a press on it selects nothing.
    f->setProperty("swatchColour", colour);
    f->installEventFilter(this);
    return f;
}

void TForm3Color::paintSwatch(QFrame *frame, const QColor &colour)
{
    QPalette p = frame->palette();
    // The Window colour shows because the frame fills its background.
    p.setColor(QPalette::Window, colour);
    frame->setPalette(p);
}

void TForm3Color::SetColor(const QColor &colour)
{
    m_selected = colour;
    paintSwatch(ShapeS, colour);
}

bool TForm3Color::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse button pressed on a swatch selects its colour.
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant colour = watched->property("swatchColour");
        if (colour.isValid())
            SetColor(colour.value<QColor>());
    }
    // The press is passed on, not consumed.
    return QDialog::eventFilter(watched, event);
}
