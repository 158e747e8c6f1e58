#pragma once

#include "control/signcontrol.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class InfoPageSender;
struct _STInfoBlock;
struct _STMsgInfoSetup;

// The information page dialog: up to six blocks of two live-data lines each,
// sent to the sign as one 'V' frame, kept for the run and filed in INFOR000.LMX.
class TFormMessageInfo : public QDialog
{
    Q_OBJECT
public:
    TFormMessageInfo(QWidget *owner, const ControlContext &context, std::array<_STInfoBlock, 6> &infoBlocks,
                     const QString &infoFilePath);
    ~TFormMessageInfo() override;

    void cbInfoClick(int block);
    void btnConClick();

private:
    // The controls of one block; line 0 and line 1.
    struct Block {
        QGroupBox *group = nullptr;
        QCheckBox *cbInfo = nullptr;
        std::array<QComboBox *, 2> cbFontSize{};
        std::array<QSpinBox *, 2> udXCnt{};
        std::array<QSpinBox *, 2> udX{};
        std::array<QSpinBox *, 2> udY{};
        std::array<QLineEdit *, 2> eColor{};
        QList<QWidget *> editable; // what the tick enables
    };

    void buildDesign();
    void FormCreate();
    _STMsgInfoSetup blockValues(int block) const;

    ControlContext m_context;
    std::unique_ptr<InfoPageSender> m_sender;
    std::array<Block, 6> m_blocks;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *btnCon = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};
