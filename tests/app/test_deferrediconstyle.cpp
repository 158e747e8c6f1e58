#include "app/deferrediconstyle.h"

#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QImage painted(const QIcon &icon)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

} // namespace

// Deferred or not, every standard icon shows the pictures of the style it
// stands in for, whichever way it is drawn.
TEST(DeferredIconStyle, IconsShowTheBaseStylesPictures)
{
    DeferredIconStyle style;
    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                         QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOpenButton}) {
        SCOPED_TRACE(int(which));
        const QIcon icon = style.standardIcon(which);
        const QIcon own = style.baseStyle()->standardIcon(which);
        ASSERT_FALSE(own.pixmap(16, 16).isNull());
        EXPECT_EQ(icon.pixmap(16, 16).toImage(), own.pixmap(16, 16).toImage());
        EXPECT_EQ(icon.actualSize(QSize(32, 32)), own.actualSize(QSize(32, 32)));
        EXPECT_EQ(painted(icon), painted(own));
        EXPECT_EQ(painted(QIcon(icon)), painted(own)); // a copy
    }
}

// A menu bar made under the style has its overflow button's picture.
TEST(DeferredIconStyle, MenuBarOverflowButtonHasItsPicture)
{
    DeferredIconStyle style;
    QWidget window;
    window.setStyle(&style);
    QMenuBar bar(&window);
    auto *overflow = bar.findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    const QIcon own = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(overflow->icon().pixmap(16, 16).toImage(), own.pixmap(16, 16).toImage());
}
