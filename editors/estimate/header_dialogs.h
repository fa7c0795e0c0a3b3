#pragma once
// The estimate's header dialogs: "プロパティ", "住所入力" and "項目タイトルの編集"
// over the open estimate (fields M_..., forms F_mitsumori_...).

#include "editors/window/header_dialogs.h"

class TMitsumoriDocument;

const window::HeaderDialogKind &EstimateHeaderDialogs();

class TF_mitsumori_kanri : public window::TPropertiesDialog {
    Q_OBJECT
public:
    TF_mitsumori_kanri(TMitsumoriDocument &doc, ds::ClientDataSet &folders, QWidget *owner = nullptr);
};

class TF_mitsumori_address : public window::TAddressDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_address(TMitsumoriDocument &doc, QWidget *owner = nullptr);
};

class TF_mitsumori_str_title : public window::TItemTitleDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_str_title(TMitsumoriDocument &doc, QWidget *owner = nullptr);
};
