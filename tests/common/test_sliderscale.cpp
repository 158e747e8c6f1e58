#include "common/sliderscale.h"

#include <QGridLayout>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Where the slider draws its handle's middle for a value, in the slider's coordinates.
int handleMiddle(QSlider &slider, int value)
{
    slider.setValue(value);
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center().x();
}

} // namespace

TEST(SliderScale, EachNumberStandsUnderTheHandleAtItsValue)
{
    // The brightness bands: a 0..255 slider with its scale in the row below.
    for (int width : {260, 420}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto *grid = new QGridLayout(&window);
        auto *slider = new QSlider(Qt::Horizontal, &window);
        slider->setRange(0, 255);
        slider->setFixedWidth(width);
        auto *scale = new SliderScale(slider, {0, 32, 64, 96, 128, 160, 192, 224, 255}, &window);
        grid->addWidget(slider, 0, 0);
        grid->addWidget(scale, 1, 0);
        window.show();
        window.layout()->activate();
        for (int value : {0, 64, 200, 255})
            EXPECT_NEAR(scale->positionOf(value), handleMiddle(*slider, value), 1) << value;
        // 200 lies between 192 and 224, not past the last number.
        EXPECT_GT(scale->positionOf(200), scale->positionOf(192));
        EXPECT_LT(scale->positionOf(200), scale->positionOf(224));
    }
}
