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
        // In display order; the first is the default button.
        QStringList buttons;
        // Shown line for line in a fixed-pitch font, for texts the user compares
        // character by character (fingerprints).
        bool verbatim = false;
    };

    struct FileChoice {
        QString startDirectory;
        QString confirmLabel;
    };

    virtual ~OstrelPrompts() = default;

    // The index of the chosen button, or -1 when the alert was dismissed otherwise.
    virtual int alert(const Alert& alert) = 0;

    // An absolute file path, or none when the user cancelled. Files only, hidden
    // files shown.
    virtual std::optional<QString> chooseFile(const FileChoice& choice) = 0;
};
