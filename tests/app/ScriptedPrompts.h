#pragma once

#include "ReraziDevara/Model/OstrelPrompts.h"

#include <QList>

// Answers the model's questions from a script and keeps what was asked.
class ScriptedPrompts : public OstrelPrompts {
public:
    int alert(const Alert& alert) override {
        alerts.append(alert);
        return answers.isEmpty() ? -1 : answers.takeFirst();
    }

    std::optional<QString> chooseFile(const FileChoice& choice) override {
        choices.append(choice);
        return file;
    }

    QList<int> answers;
    QList<Alert> alerts;
    std::optional<QString> file;
    QList<FileChoice> choices;
};
