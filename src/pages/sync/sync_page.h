#pragma once

#include "framework/observable.h"

#include <QWidget>

class QPushButton;
class SyncController;

// "/sync": the pull and the push of the playlist data, each a card with its button and a note.
class SyncPage : public QWidget
{
    Q_OBJECT
public:
    explicit SyncPage(QWidget *parent = nullptr);

    SyncController *controller() const { return m_controller; }
    QPushButton *pullButton() const { return m_pull; }
    QPushButton *pushButton() const { return m_push; }

private:
    QWidget *card(const QString &label, QPushButton *button);
    QPushButton *actionButton(const QString &text, const framework::Observable<bool> &busy);

    SyncController *m_controller;
    QPushButton *m_pull = nullptr;
    QPushButton *m_push = nullptr;
};
