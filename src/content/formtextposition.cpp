/*
 * Shows a rendered text picture and, under it, the same picture moved by the column and row shift
 * set in two spin boxes, so the user sees where the text lands before applying it. The constructor
 * fixes both picture labels to the size of all pages together, fits the source to that size and
 * seeds the spin boxes from the layout record's stored shift. Every spin box change redraws the
 * shifted copy through ShowShiftedText. Apply passes the current pair to the callback and keeps
 * the dialog open, while Cancel rejects it.
 */
#include "content/formtextposition.h"

#include "content/textlayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormTextPosition::TFormTextPosition(QWidget *owner, const QImage &source, const _STTextForm &layout,
                                     int moduleWidth, int moduleHeight,
                                     std::function<void(int colPos, int rowPos)> apply)
    : QDialog(owner), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("FormTextPosition"));
    setWindowTitle(QStringLiteral("문구 위치 이동 폼"));
    // Pages times module width times ModulePx, each count taken as at least 1: 3 pages of 4
    // modules give 12 x ModulePx pixels.
    const int width = qMax(1, int(layout.FormCount)) * qMax(1, moduleWidth) * TextLayout::ModulePx;
    const int height = qMax(1, moduleHeight) * TextLayout::ModulePx;
    // The source at the size the dialog shows: black where the text is narrower.
    m_source = TextLayout::shiftedImage(source.isNull() ? QImage(width, height, QImage::Format_RGB32) : source, 0, 0);
    // A source of any other size is cut to exactly width x height, so it fills the fixed-size
    // labels.
    if (m_source.size() != QSize(width, height))
        m_source = TextLayout::shiftedImage(m_source, 0, 0).copy(0, 0, width, height);

    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("원본 문구"), this));
    ImageSouce = new QLabel(this);
    ImageSouce->setObjectName(QStringLiteral("ImageSouce"));
    top->addWidget(ImageSouce);
    top->addWidget(new QLabel(QStringLiteral("변환 문구"), this));
    ImageDest = new QLabel(this);
    ImageDest->setObjectName(QStringLiteral("ImageDest"));
    top->addWidget(ImageDest);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("가로 위치 : "), this), 0, 0);
    UpDownX = new QSpinBox(this);
    UpDownX->setObjectName(QStringLiteral("UpDownX"));
    UpDownX->setRange(-TextLayout::MaxShift, TextLayout::MaxShift);
    grid->addWidget(UpDownX, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("세로 위치 : "), this), 1, 0);
    UpDownY = new QSpinBox(this);
    UpDownY->setObjectName(QStringLiteral("UpDownY"));
    UpDownY->setRange(-TextLayout::MaxShift, TextLayout::MaxShift);
    grid->addWidget(UpDownY, 1, 1);
    grid->setColumnStretch(2, 1);
    top->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BApplay = new QPushButton(QStringLiteral("적용"), this);
    BApplay->setObjectName(QStringLiteral("BApplay"));
    BCancel = new QPushButton(QStringLiteral("취소"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    buttons->addWidget(BApplay);
    buttons->addWidget(BCancel);
    top->addLayout(buttons);
    ArrangeControls(width, height);

    // The stored shift is read as signed 16-bit, so a raw 65535 becomes -1, and is then held
    // within the spin box range.
    UpDownX->setValue(qBound(-TextLayout::MaxShift, int(qint16(layout.ColPos)), TextLayout::MaxShift));
    UpDownY->setValue(qBound(-TextLayout::MaxShift, int(qint16(layout.RowPos)), TextLayout::MaxShift));
    ImageSouce->setPixmap(QPixmap::fromImage(m_source));
    // Drawn once by hand here, because the setValue calls above ran before the valueChanged
    // connections below existed.
    ShowShiftedText(UpDownX->value(), UpDownY->value());

    connect(UpDownX, &QSpinBox::valueChanged, this, [this] { ShowShiftedText(UpDownX->value(), UpDownY->value()); });
    connect(UpDownY, &QSpinBox::valueChanged, this, [this] { ShowShiftedText(UpDownX->value(), UpDownY->value()); });
    connect(BApplay, &QPushButton::clicked, this, &TFormTextPosition::BApplayClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTextPosition::ArrangeControls(int width, int height)
{
    // Both labels get the same fixed size, so the shifted copy sits exactly under the source.
    for (QLabel *image : {ImageSouce, ImageDest})
        image->setFixedSize(width, height);
    // Never narrower than the buttons need.
    setMinimumWidth(qMax(width + 20, 234));
}

void TFormTextPosition::ShowShiftedText(int x, int y)
{
    // m_dest keeps the last drawn copy, which shiftedImage() hands out.
    m_dest = TextLayout::shiftedImage(m_source, x, y);
    ImageDest->setPixmap(QPixmap::fromImage(m_dest));
}

void TFormTextPosition::BApplayClick()
{
    // Without a callback Apply does nothing; either way the dialog stays open.
    if (m_apply)
        m_apply(UpDownX->value(), UpDownY->value());
}
