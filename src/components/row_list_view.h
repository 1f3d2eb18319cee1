#pragma once

#include <QListView>

// A list whose rows act the same for the keyboard, the pointer and a screen reader. Enter on the
// current row and a row's accessible press action both report rowActivated, which the owner
// connects to what a click on that row does. For a reader each row also offers a focus action
// (the row becomes current, so Enter reaches it) and, when it carries a check state, a toggle
// action that activates it too: ticking a row is what a click on it does.
class RowListView : public QListView
{
    Q_OBJECT
public:
    explicit RowListView(QWidget *parent = nullptr);

    // Reports rowActivated for a row of the list; other rows are ignored.
    void activateRow(int row);

Q_SIGNALS:
    void rowActivated(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
