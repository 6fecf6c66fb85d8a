/*
 * Draws list rows whose display text is tab-separated as slot, formula and colour, in aligned
 * columns, with a warning icon on a row that carries a fault. Layout splits the text and works out
 * the rectangles; paint and helpEvent both call it, so the tooltip judges a formula by the same
 * column width it was drawn in. Nothing is kept between calls: each works from the option and
 * index it is given.
 */
#include "settings/FormulaListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace kurvo {
namespace {

const QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

FormulaListDelegate::Row FormulaListDelegate::Layout(const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index); // the check box and text decide where the text rectangle lies
    // A long row's own rectangle reaches past the list; its columns end where the list does.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
        opt.rect.setRight(std::min(opt.rect.right(), view->viewport()->rect().right()));
    Row row;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The outer tabs delimit the columns, so "1\tsin(x)\t255" has first = 1 and last = 8, and the
    // formula is the 6 characters from 2. With a single tab formula and colour stay empty; with
    // none, left(-1) takes the whole text as the slot.
    const qsizetype first = text.indexOf('\t'), last = text.lastIndexOf('\t');
    row.slot = text.left(first);
    if (first >= 0 && last > first) {
        row.formula = text.mid(first + 1, last - first - 1);
        row.colour = text.mid(last + 1);
    }
    // Tabs left here lay inside the formula; as spaces they keep it on one run of text.
    row.formula.replace('\t', ' ');
    row.fault = index.data(kFormulaFaultRole).toString();

    const QStyle* style = StyleOf(opt);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect inner = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget)
                            .adjusted(margin, 0, -margin, 0);
    const QFontMetrics& metrics = opt.fontMetrics;
    const int tab = 8 * metrics.averageCharWidth();
    const int gap = metrics.averageCharWidth();
    // The division rounds down to the last tab stop that still leaves room for eight digits: with
    // tab 56, digits 56 and width 400, (400 - 56) / 56 gives 6, so the colour starts at 336. At
    // least 2 stops keep a column for the formula in a narrow list.
    const int colourStops =
        std::max(2, (inner.width() - metrics.horizontalAdvance("16777215")) / tab);
    const int colourX = inner.left() + colourStops * tab;
    row.slotRect = QRect(inner.left(), inner.top(), tab - gap, inner.height());
    row.formulaRect =
        QRect(QPoint(inner.left() + tab, inner.top()), QPoint(colourX - gap - 1, inner.bottom()));
    if (!row.fault.isEmpty()) {
        const int size = std::min(metrics.height(), inner.height());
        // The mark takes the right end of the formula column, and the formula then gives up that
        // width plus a gap, so the two never overlap.
        row.markRect = QRect(row.formulaRect.right() + 1 - size,
                             inner.top() + (inner.height() - size) / 2, size, size);
        row.formulaRect.setRight(row.markRect.left() - gap);
    }
    row.colourRect = QRect(QPoint(colourX, inner.top()), inner.bottomRight());
    return row;
}

QString FormulaListDelegate::ShownFormula(const Row& row, const QFontMetrics& metrics) {
    return metrics.elidedText(row.formula, Qt::ElideRight, row.formulaRect.width());
}

void FormulaListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const Row row = Layout(option, index);
    const QStyle* style = StyleOf(opt);
    // With the text cleared the style draws only the rest of the item, such as background and
    // check box; the columns are drawn over it below. Layout has to be given the untouched option,
    // since it fills in its own copy.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics& metrics = opt.fontMetrics;
    const auto draw = [&](const QRect& rect, const QString& text) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, rect.width()));
    };
    draw(row.slotRect, row.slot);
    draw(row.formulaRect, row.formula);
    draw(row.colourRect, row.colour);
    if (!row.markRect.isEmpty())
        style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, opt.widget)
            .paint(painter, row.markRect);
    painter->restore();
}

bool FormulaListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Row row = Layout(option, index);
    QStringList tip;
    // Elided text differs from the formula only when it was cut, so a formula that fits gets no
    // tip of its own.
    if (ShownFormula(row, option.fontMetrics) != row.formula) tip << row.formula;
    if (!row.fault.isEmpty()) tip << row.fault;
    // Takes down a tip still showing from another row.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        // A formula is never markup, whatever it holds.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip.join('\n')), view,
                           option.rect);
    return true;
}

} // namespace kurvo
