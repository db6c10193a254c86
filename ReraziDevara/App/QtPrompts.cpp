#include "ReraziDevara/App/QtPrompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A message box that Escape and the close button dismiss without choosing any
// button; QMessageBox itself would refuse both when no button has a reject role.
class DismissableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel))
            reject();
        else
            QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent*) override { reject(); }
};

} // namespace

void QtPrompts::setWindow(QWidget* window) {
    m_window = window;
}

int QtPrompts::alert(const Alert& alert) {
    DismissableMessageBox box(m_window);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons) {
        // One role for all keeps the buttons in the order given.
        QPushButton* button = box.addButton(title, QMessageBox::ActionRole);
        if (buttons.isEmpty())
            box.setDefaultButton(button);
        buttons.append(button);
    }
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

std::optional<QString> QtPrompts::chooseFile(const FileChoice& choice) {
    QFileDialog dialog(m_window);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog, since desktop dialogs need not honour the hidden-files filter
    // and the button label.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog.setDirectory(choice.startDirectory);
    dialog.setLabelText(QFileDialog::Accept, choice.confirmLabel);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}
