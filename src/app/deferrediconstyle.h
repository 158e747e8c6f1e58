#pragma once

#include <QProxyStyle>

// The desktop's own style, except that the pictures of a menu bar's overflow
// button are read when the button is first drawn. Qt asks for them when it
// makes the menu bar, and reading a first picture loads every image-format
// plugin: start-up time for a button that shows only when the menu bar is too
// narrow for its menus.
class DeferredIconStyle : public QProxyStyle
{
public:
    DeferredIconStyle();

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
