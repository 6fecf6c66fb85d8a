#pragma once
// Draws a Formula Properties row, "slot TAB formula TAB colour", in three columns that line up
// whatever a formula's length: the slot at the start, the formula from the first tab stop, the
// colour at the last tab stop that leaves room for any 24-bit colour number. A formula too long
// for its column ends in "…" and shows whole as the row's tool tip. A row holding a fault
// (kFormulaFaultRole, the reason a formula fails at every sample) shows a warning mark at the
// end of its formula column, and the reason in its tool tip.
#include <QStyledItemDelegate>

namespace kurvo {

inline constexpr int kFormulaFaultRole = Qt::UserRole + 1;

class FormulaListDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    struct Row {
        QString slot, formula, colour, fault;
        QRect slotRect, formulaRect, markRect, colourRect; // markRect is empty without a fault
    };
    // The row of index as option lays it out.
    Row Layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The formula as the row shows it: whole, or cut to its column ending in "…".
    static QString ShownFormula(const Row& row, const QFontMetrics& metrics);
};

} // namespace kurvo
