/*
 * Edits three production figures held by a ProductionData object and sends either those figures or
 * its colour table to the sign. A file failure is reported through the Reporter as a one-button
 * message box naming the file. When the dialog opens, the block is loaded and the three fields are
 * filled from the MRData fields. An unreadable block reports the failure and leaves the fields
 * empty.
 */
#include "control/formmrinput.h"

#include "common/messageboxrequest.h"
#include "common/reporter.h"
#include "control/productiondata.h"
#include "language/flanguage.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormMRInput::TFormMRInput(QWidget *owner, ProductionData &data, Reporter &reporter, const FLanguage &language)
    : QDialog(owner)
    , m_data(data)
    , m_reporter(reporter)
    , m_language(language)
{
    setObjectName(QStringLiteral("FormMRInput"));
    buildControls();
    FormCreate();
}

void TFormMRInput::buildControls()
{
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto edit = [this](const char *name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Each field's maximum length is the width of the matching ProductionData field, so typed
        // text cannot exceed it.
        e->setMaxLength(width);
        return e;
    };
    Edit1 = edit("Edit1", ProductionData::Quantity.width);
    Edit2 = edit("Edit2", ProductionData::PerHour.width);
    Edit3 = edit("Edit3", ProductionData::WorkRate.width);
    form->addRow(new QLabel(QStringLiteral("생산량 :"), this), Edit1);
    form->addRow(new QLabel(QStringLiteral("T / Hr :"), this), Edit2);
    form->addRow(new QLabel(QStringLiteral("작업률(%) :"), this), Edit3);
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    BColorSend = new QPushButton(QStringLiteral("색상전송"), this);
    BDataSend = new QPushButton(QStringLiteral("데이터전송"), this);
    BCancel = new QPushButton(QStringLiteral("나가기"), this);
    BColorSend->setObjectName(QStringLiteral("BColorSend"));
    BDataSend->setObjectName(QStringLiteral("BDataSend"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    for (QPushButton *b : {BColorSend, BDataSend, BCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    connect(BColorSend, &QPushButton::clicked, this, &TFormMRInput::BColorSendClick);
    connect(BDataSend, &QPushButton::clicked, this, &TFormMRInput::BDataSendClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormMRInput::fileBox(const QString &path, const char *what)
{
    // The message shows only the file's name, without its folder, followed by the given text. The
    // button caption is the language's message button 4.
    m_reporter.showMessageBox(
        oneButtonBox(QFileInfo(path).fileName() + QString::fromUtf8(what), m_language.messageButton(4)));
}

void TFormMRInput::FormCreate()
{
    setWindowTitle(QStringLiteral("MR 데이터 설정 창"));
    // Only Unreadable stops the load; every other result goes on to fill the fields from MRData.
    switch (m_data.loadBlock()) {
    case ProductionData::FileResult::Unreadable:
        fileBox(m_data.blockPath(), "파일을 읽을 수 없습니다.");
        return;
    default:
        break;
    }
    Edit1->setText(ProductionData::field(m_data.MRData, ProductionData::Quantity));
    Edit2->setText(ProductionData::field(m_data.MRData, ProductionData::PerHour));
    Edit3->setText(ProductionData::field(m_data.MRData, ProductionData::WorkRate));
}

void TFormMRInput::BDataSendClick()
{
    BDataSend->setEnabled(false);
    // Any result other than Ok is reported as a write failure on the block file.
    if (m_data.sendFigures(Edit1->text(), Edit2->text(), Edit3->text()) != ProductionData::FileResult::Ok) {
        fileBox(m_data.blockPath(), "파일을 쓸 수 없습니다.");
        return; // stays disabled until the dialog opens again
    }
    BDataSend->setEnabled(true);
}

void TFormMRInput::BColorSendClick()
{
    BColorSend->setEnabled(false);
    // Unreadable is reported as a read failure, and every other result other than Ok as a write
    // failure. On either failure the button stays disabled.
    switch (m_data.sendColorTable()) {
    case ProductionData::FileResult::Ok:
        BColorSend->setEnabled(true);
        return;
    case ProductionData::FileResult::Unreadable:
        fileBox(m_data.colorPath(), "파일을 읽을 수 없습니다.");
        return;
    default:
        fileBox(m_data.colorPath(), "파일을 쓸 수 없습니다.");
        return;
    }
}
