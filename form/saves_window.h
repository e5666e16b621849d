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
/// at the player's word; the saves exported into one archive, and an archive's brought in at
/// the player's choice, save by save, after a look at its plan. While a game runs it says so and
/// neither brings back nor imports anything: the game would write over it.
class SavesWindow : public QWidget
{
    Q_OBJECT
public:
    /// dataFolder holds the saves; instance tells whether a game runs.
    SavesWindow(QString dataFolder, SingleInstance& instance, QWidget* parent = nullptr);

    /// What the player did last, and how it went.
    enum class Outcome
    {
        None,
        BroughtBack,
        NotBroughtBack,
        FolderNotOpened,
        Exported,
        NotExported,
        Imported,
        NotImported,
        ImportWhileAGameRuns,
    };
    /// What the window knows besides the list; the line under the list is made from it.
    struct State
    {
        /// A game runs: nothing is brought back.
        bool gameRuns = false;
        /// The history holds at least one save.
        bool anyKept = false;
        Outcome outcome = Outcome::None;
        /// For BroughtBack, the save and the version ("Player AMY", "13/12/2026 22:59:00"); for
        /// FolderNotOpened, the folder; for the export and the import, the archive.
        QString save;
        QString version;
        /// For Exported, what went in; for NotExported and NotImported, why not; for Imported,
        /// how many came in and what did not.
        QString detail;
    };

    /// What a player recognises of a profile's text: the game's XML root with its attributes
    /// ("level n=3"), else its first words; empty when there is nothing to show.
    static QString summaryOf(const QString& text);
    /// The line under the list for this state.
    static QString statusText(const State& state);

private:
    void refresh();
    void restoreSelected();
    void updateButtons();
    void exportSaves();
    void importSaves();
    /// Sets the outcome and its words, and shows them.
    void say(Outcome outcome, const QString& archive, const QString& detail);

    QString m_dataFolder;
    SaveHistory m_history;
    SingleInstance& m_instance;
    State m_state;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_restore = nullptr;
    QTimer* m_gameWatch = nullptr;
};
