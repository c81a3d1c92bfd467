#pragma once
// The added-library choice window (Form4): two buttons that take the added library from the game
// folder or from the documents folder. Closing it by its frame only hides it.

#include <QWidget>

#include "config/path_set.h"
#include "text/script.h"

class QPushButton;

namespace kao::app {

class ChoiceWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceWindow(QWidget* parent = nullptr);

    QPushButton* button(config::AddedLibraryChoice choice) const;
    // Both choices take the game folder from the registry: without it (a demo installation, a
    // game not installed in this prefix) the buttons say so and cannot be pressed.
    void setGameFound(bool found);
    // The buttons' texts in the script the browser shows.
    void setScript(text::Script script);

signals:
    void chosen(kao::config::AddedLibraryChoice choice);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showTexts();

    bool gameFound_ = true;
    text::Script script_ = text::Script::Simplified;
    QPushButton* gameButton_;
    QPushButton* documentsButton_;
};

}  // namespace kao::app
