#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// Does, ahead of time, the font work that a server's first sample would otherwise do
// in the middle of a frame: for every font the widgets under root use (and the view's
// named styles), loads the font and resolves its fallback for Chinese text, and for
// the styles server texts are shown in, the fallback lookups of the isolates placed
// around them. Then it shapes and draws, off screen, the characters a sample shows in
// the fonts it shows them in, so their glyphs are cached before the sample arrives, and
// formats one date as a sample's time is formatted. One step per turn of the event
// loop, so that the warm-up itself never holds a frame up; it starts once the event
// loop turns after construction.
class FontWarmup : public QObject {
public:
    explicit FontWarmup(const QWidget& root);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Work { measure, draw, formatDate };
    struct Step {
        Work work;
        QFont font;
        QString text;
    };
    QList<Step> m_steps;
    QBasicTimer m_timer;
};
