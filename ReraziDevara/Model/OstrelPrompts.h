#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The questions the model asks the user. The window supplies modal Qt dialogs;
// tests supply scripted answers. Called on the main thread only.
class OstrelPrompts {
public:
    struct Alert {
        QString message;
        QString informative;
        // Two, in display order: the first, the default, declines; the second confirms.
        QStringList buttons;
        // Shown line for line in a fixed-pitch font, for texts the user compares
        // character by character (fingerprints).
        bool verbatim = false;
    };

    struct FileChoice {
        QString startDirectory;
        QString confirmLabel;
    };

    // How the user answered an alert: with its first or its second button, or by
    // dismissing it without either (Escape, the window's close button).
    enum class Answer { declined, confirmed, dismissed };

    virtual ~OstrelPrompts() = default;

    virtual Answer alert(const Alert& alert) = 0;

    // An absolute file path, or none when the user cancelled. Files only, hidden
    // files shown.
    virtual std::optional<QString> chooseFile(const FileChoice& choice) = 0;
};
