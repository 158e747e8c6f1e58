#pragma once

#include <QColor>
#include <QDialog>

class QFrame;
class QPushButton;

// The four-colour picker of the CDMA editor: red, green, yellow and black
// swatches; a press on one selects its colour.
class TForm3Color : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3Color(QWidget *owner = nullptr);

    void SetColor(const QColor &colour);
    QColor GetColor() const { return m_selected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *swatch(const char *name, const QColor &colour);
    static void paintSwatch(QFrame *frame, const QColor &colour);

    QColor m_selected = Qt::black;
    QFrame *ShapeR = nullptr;
    QFrame *ShapeG = nullptr;
    QFrame *ShapeA = nullptr;
    QFrame *ShapeB = nullptr;
    QFrame *ShapeS = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
