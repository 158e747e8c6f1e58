#include "schedule/schedulecelldelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

ScheduleCellDelegate::ScheduleCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ScheduleCellDelegate::open(const CellEditRules::ListEditor &list, int width)
{
    m_list = list;
    m_width = width;
}

void ScheduleCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // Centred, two pixels below the cell's top, clipped to the cell.
    painter->save();
    painter->setClipRect(opt.rect);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(opt.rect.adjusted(0, 2, 0, 0), int(Qt::AlignHCenter | Qt::AlignTop), text);
    painter->restore();
}

QString ScheduleCellDelegate::columnName(const QAbstractItemModel &model, int column)
{
    // Read out by its column's heading; the direction columns of the zones
    // share theirs ("Direct"), so each is told apart by the effect column
    // before it ("MainEffect Direct", "LeftEffect Direct").
    const auto heading = [&model](int c) { return model.headerData(c, Qt::Horizontal).toString().simplified(); };
    const QString own = heading(column);
    int alike = 0;
    for (int c = 0; c < model.columnCount(); ++c)
        alike += heading(c) == own ? 1 : 0;
    if (alike < 2 || column == 0)
        return own;
    return heading(column - 1) + QLatin1Char(' ') + own;
}

QWidget *ScheduleCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("CellComboBox"));
    combo->setAccessibleName(columnName(*index.model(), index.column()));
    QFont font = combo->font();
    font.setPointSize(10);
    combo->setFont(font);
    QPalette p = combo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Button, p.color(QPalette::ToolTipBase));
    combo->setPalette(p);
    for (const CellEditRules::ListItem &item : m_list.items) {
        combo->addItem(item.text, item.value);
        if (!item.hint.isEmpty()) {
            combo->setItemData(combo->count() - 1, item.hint, Qt::ToolTipRole);
            combo->setItemData(combo->count() - 1, item.hint, Qt::AccessibleTextRole);
        }
    }
    combo->setMaxVisibleItems(qMax(1, int(m_list.items.size())));
    combo->view()->installEventFilter(const_cast<ScheduleCellDelegate *>(this));
    auto *self = const_cast<ScheduleCellDelegate *>(this);
    connect(combo, &QComboBox::activated, self, &ScheduleCellDelegate::choose);
    m_editor = combo;
    m_index = index;
    return combo;
}

void ScheduleCellDelegate::setEditorData(QWidget *editor, const QModelIndex &) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QSignalBlocker quiet(combo);
    if (m_list.highlighted >= 0) {
        combo->setCurrentIndex(m_list.highlighted);
    } else {
        // The cell's text shows, nothing is highlighted.
        combo->setPlaceholderText(m_list.shownText);
        combo->setCurrentIndex(-1);
    }
    // Dropped down once the view has placed and shown it.
    QTimer::singleShot(0, combo, [combo] {
        if (combo->isVisible())
            combo->showPopup();
    });
}

void ScheduleCellDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
}

void ScheduleCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    const int height = qMax(option.rect.height(), editor->sizeHint().height());
    editor->setGeometry(option.rect.left(), option.rect.top(), qMax(m_width, option.rect.width()), height);
}

void ScheduleCellDelegate::choose(int row)
{
    const QPersistentModelIndex index = m_index;
    const QList<CellEditRules::ListItem> items = m_list.items;
    close();
    if (row >= 0 && row < items.size() && index.isValid())
        emit picked(index, items, row);
}

void ScheduleCellDelegate::close()
{
    QComboBox *combo = m_editor;
    m_editor = nullptr;
    if (!combo)
        return;
    combo->disconnect(this);
    combo->hidePopup();
    emit closeEditor(combo, QAbstractItemDelegate::NoHint);
}

void ScheduleCellDelegate::dropEditor()
{
    close();
}

bool ScheduleCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The lists of editors: only their keys are ours, the rest is theirs.
    const bool list = qobject_cast<QAbstractItemView *>(object) != nullptr;
    // Other events also come while the editor is being destroyed, when it is
    // no longer a combo box: m_editor is read for keys only.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return list ? false : QStyledItemDelegate::eventFilter(object, event);
    QComboBox *combo = m_editor;
    const bool ours = combo && (object == combo || object == combo->view());
    if (ours && event->type() == QEvent::ShortcutOverride) {
        // The list would act on Enter and Escape before their key press:
        // every key of the editor is decided below.
        event->accept();
        return true;
    }
    if (!ours || event->type() != QEvent::KeyPress)
        return list ? false : QStyledItemDelegate::eventFilter(object, event);

    auto *key = static_cast<QKeyEvent *>(event);
    const bool dropped = object == combo->view();
    // Highlighted is what the list shows selected: a list that gets the
    // focus makes its first item current without selecting it.
    const QModelIndex shown = combo->view()->currentIndex();
    const bool selected = shown.isValid() && combo->view()->selectionModel()->isSelected(shown);
    const int current = dropped ? (selected ? shown.row() : -1) : combo->currentIndex();
    auto highlight = [&](int row) {
        if (dropped)
            combo->view()->setCurrentIndex(combo->model()->index(row, 0));
        else
            combo->setCurrentIndex(row);
    };
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0)
            choose(current);
        else
            close();
        break;
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        close();
        emit moveColumn(key->key() == Qt::Key_Left ? -1 : 1);
        break;
    case Qt::Key_Up:
        if (current > 0)
            highlight(current - 1);
        break;
    case Qt::Key_Down:
        if (current < combo->count() - 1)
            highlight(current + 1);
        break;
    default: break; // nothing can be typed into the list
    }
    return true;
}
