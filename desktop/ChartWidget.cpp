/*
 * Shows a chart model in a widget with a horizontal scroll bar and tooltips. Painting draws
 * through the shared chart painter at the scroll bar's offset and keeps the hit areas it returns.
 * Tooltips find the item under the pointer from the bar layout for bar charts and from those
 * stored hits otherwise. The scroll range is recomputed on construction, on resize and on Refresh,
 * so Refresh has to follow any model change that alters the chart's width.
 */
#include "desktop/ChartWidget.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "report/charts/BarLayout.h"

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent), m_pScroll(new QScrollBar(Qt::Horizontal, this)) {
    setObjectName("chart");
    setMinimumSize(200, 150);
    // The widget declares that it paints every pixel itself, so Qt does not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Model.SetColorScheme(2);
    m_pScroll->setObjectName("chartScroll");
    m_pScroll->setSingleStep(ChartModel::kSlotWidth);
    connect(m_pScroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    UpdateScrollRange();
}

void ChartWidget::Refresh() {
    UpdateScrollRange();
    update();
}

QRect ChartWidget::ChartArea() const {
    QRect area = rect();
    // While the bar is hidden, the chart gets the whole widget.
    if (m_pScroll->isVisible())
        area.setBottom(m_pScroll->geometry().top() - 1);
    return area;
}

void ChartWidget::UpdateScrollRange() {
    const int barHeight = m_pScroll->sizeHint().height();
    m_pScroll->setGeometry(0, height() - barHeight, width(), barHeight);
    const ChartExtent extent = ChartSize(size(), m_Model.Type(), m_Model);
    // hidden is how far the chart is wider than the widget: extent 1200 in a 1000-wide widget
    // gives a range of 0 to 200. It is capped at 1 << 30 to fit the scroll bar's int range.
    const long long hidden = extent.width - width();
    const bool scrolls = m_Model.Type() == ChartType::Bar && hidden > 0;
    m_pScroll->setVisible(scrolls);
    m_pScroll->setRange(0, scrolls ? static_cast<int>(std::min<long long>(hidden, 1 << 30)) : 0);
    m_pScroll->setPageStep(std::max(width(), 1));
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ChartPaintOptions options;
    options.scroll = m_pScroll->value();
    m_Hits = PaintChart(painter, ChartArea(), m_Model, options);
    RecordBarRects(m_Model, m_Hits);
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateScrollRange();
}

int ChartWidget::ItemAt(QPoint point) const {
    if (!ChartArea().contains(point))
        return -1;
    // Bar lookups use the current scroll offset; other charts use the hits saved by the last
    // paint.
    if (m_Model.Type() == ChartType::Bar)
        return BarTipIndex(m_Model.Items(), point, m_pScroll->value(), m_Model.SlotWidth());
    return PieTipIndex(m_Hits, point);
}

bool ChartWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = ItemAt(help->pos());
        if (item >= 0)
            QToolTip::showText(help->globalPos(), m_Model.Items()[static_cast<std::size_t>(item)].tipText,
                               this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed either way, and a tip already showing is hidden when no
        // item is under the pointer.
        return true;
    }
    return QWidget::event(event);
}
