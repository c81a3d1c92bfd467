#pragma once
// The added-library choice window (Form4): two buttons that take the added library from the game
// folder or from the documents folder. Closing it by its frame only hides it.

#include <QWidget>

#include "config/path_set.h"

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

signals:
    void chosen(kao::config::AddedLibraryChoice choice);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* gameButton_;
    QPushButton* documentsButton_;
};

}  // namespace kao::app
