#pragma once
// The content of each lion state: badge, menu with its gauge header, receipt, failed and
// explaining panes. Every row and button lands in the rectangle LionMetrics tests.

#include "ToneUI/lion/LionPainter.h"

namespace tone::LionContentPainter {

void paint(QPainter& painter, const LionState& state, const LionPainter::ContentFrame& frame);
QRectF gaugeBar();
double receiptTextWidth(ReceiptState receipt);
QStringList receiptLines(ReceiptState receipt);

}  // namespace tone::LionContentPainter
