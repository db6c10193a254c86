#include "ReraziDevara/App/WidgetVisibility.h"

#include <QLayout>
#include <QWidget>

void setShown(QWidget& widget, bool shown) {
    // Switched on before the widget shows, so that showing it lays it out.
    if (QLayout* layout = widget.layout())
        layout->setEnabled(shown);
    if (shown != widget.isHidden())
        return;
    widget.setVisible(shown);
}
