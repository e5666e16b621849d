#pragma once

#include "storage/save_history.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class SingleInstance;

/// The window of `quillmoor --saves`: each save of the game (the players' profiles, the high
/// scores, the configuration) with the versions the game kept of it, and a version brought back
/// at the player's word. While a game runs it says so and brings nothing back: the game would
/// write over it.
class SavesWindow : public QWidget
{
    Q_OBJECT
public:
    /// dataFolder holds the saves; instance tells whether a game runs.
    SavesWindow(QString dataFolder, SingleInstance& instance, QWidget* parent = nullptr);

    /// What a player recognises of a profile's text: the game's XML root with its attributes
    /// ("level n=3"), else its first words; empty when there is nothing to show.
    static QString summaryOf(const QString& text);

private:
    void refresh();
    void restoreSelected();
    void updateButtons();

    QString m_dataFolder;
    SaveHistory m_history;
    SingleInstance& m_instance;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_restore = nullptr;
    QTimer* m_gameWatch = nullptr;
    bool m_gameRuns = false;
};
