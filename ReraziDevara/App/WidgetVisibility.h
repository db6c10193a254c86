#pragma once

class QWidget;

// Shows or hides widget, and switches its layout on only while it is shown.
//
// A child that was never hidden appears with its parent by itself; showing it
// explicitly while its window is still unshown would lay it out at once, at a size
// and with texts that are about to change. A hidden widget still receives the resize
// events that were pending when it was hidden (QWidget::grab() delivers them to the
// whole tree), and an active layout would then measure texts that nobody sees.
void setShown(QWidget& widget, bool shown);
