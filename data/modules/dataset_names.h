#pragma once
// The datasets of the three data modules, by name. Each list expands X(name)
// once per dataset; the modules declare one member pointer per name and the
// catalogue (data/catalogue.cpp) defines what each one reads.

// Main module: documents, masters, settings, folders, lists and scratch.
#define QV_DM_M_DATASETS(X)                                                                         \
    X(CDS_MITSUMORI) X(CDS_MITSUMORI_Y) X(CDS_MITSUMORI_SUB) X(CDS_MITSUMORI_READ) X(CDS_YOSAN)     \
    X(CDS_YOSAN_SUB) X(CDS_SEIKYU) X(CDS_SEIKYU_SUB) X(CDS_SEIKYU_READ) X(CDS_UCHIKIN_LIST)          \
    X(CDS_NYUKIN) X(CDS_TYUMON) X(CDS_TYUMON_SUB) X(CDS_TYUMON_READ) X(CDS_KOJI) X(CDS_KOJI_KEI)     \
    X(CDS_KEIYAKU) X(CDS_KAISYA) X(CDS_KAISYA_M) X(CDS_KAISYA_S) X(CDS_KAISYA_T) X(CDS_KAISYA_Y)     \
    X(CDS_LOCK) X(CDS_SYAIN) X(CDS_CUSTMOR) X(CDS_HATTYUSAKI) X(CDS_H_SYOZOKU) X(CDS_BUZAI)          \
    X(CDS_B_KUBUN) X(CDS_TANI) X(CDS_KOMOKU) X(CDS_SHIYO) X(CDS_TEKIYO) X(CDS_MIDASHI_KOMOKU)       \
    X(CDS_JYOKYO_FLG) X(CDS_SYUKEI_NAME) X(CDS_SYUKEI_NAME_PRINT) X(CDS_FORMAT) X(CDS_YOSAN_PRINT)  \
    X(CDS_LABEL) X(CDS_M_FOLDER) X(CDS_S_FOLDER) X(CDS_K_FOLDER) X(CDS_Q_ZIP) X(CDS_TMP)            \
    X(CDS_Q_SYAIN) X(CDS_Q_MITSUMORI) X(CDS_Q_CUSTMOR) X(CDS_IMPORT_COLUMN) X(CDS_Q_H_SYOZOKU)      \
    X(CDS_Q_HATTYUSAKI) X(CDS_Q_TYUMON) X(CDS_YOSAN_SYUKEI) X(CDS_Q_BUZAI) X(CDS_Q_FORMAT)          \
    X(CDS_Q_SEIKYU) X(CDS_Q_NYUKIN) X(CDS_Q_KOJI) X(CDS_KOJI_MITSUMORI) X(CDS_KOJI_KEIYAKU)         \
    X(CDS_KOJI_SEIKYU) X(CDS_KOJI_NYUKIN) X(CDS_KOJI_TYUMON) X(CDS_MITSUMORI_GOKEI)                 \
    X(CDS_B_KUBUN_COPY_TMP)

// Lookup module, in the order Master_Open opens them.
#define QV_DM_LOOKUP_DATASETS(X)                                                                    \
    X(CDS_T_KAISYA) X(CDS_T_KAISYA_M) X(CDS_T_KAISYA_Y) X(CDS_T_KAISYA_S) X(CDS_T_KAISYA_T)        \
    X(CDS_T_H_SYOZOKU) X(CDS_T_CUSTMOR) X(CDS_T_SYAIN) X(CDS_T_HATTYUSAKI) X(CDS_T_B_KUBUN)         \
    X(CDS_T_FORMAT) X(CDS_T_XLS_COL) X(CDS_T_JYOKYO_FLG) X(CDS_T_YOSAN_PRINT) X(CDS_T_K_FOLDER)     \
    X(CDS_T_M_FOLDER) X(CDS_T_S_FOLDER) X(CDS_T_LOCK) X(CDS_T_SYUKEI_NAME) X(CDS_T_SYUKEI_NAME_PRINT)

// List module: pick lists and input histories.
#define QV_DM_LIST_DATASETS(X)                                                                      \
    X(CDS_TANI_LIST) X(CDS_KOMOKU_LIST) X(CDS_SHIYO_LIST) X(CDS_TEKIYO_LIST)                        \
    X(CDS_MIDASHI_KOMOKU_LIST) X(CDS_SYUKEI_NAME_LIST) X(CDS_JYOKYO_FLG_LIST) X(CDS_SYAIN_LIST)     \
    X(CDS_CUST_LIST) X(CDS_H_SYOZOKU_LIST) X(CDS_HATTYUSAKI_LIST) X(CDS_B_KUBUN_LIST)               \
    X(CDS_BUZAI_LIST) X(CDS_FORMAT_LIST) X(CDS_COLUMN_LIST) X(CDS_MITSUMORI_LIST)                   \
    X(CDS_SEIKYU_LIST) X(CDS_TYUMON_LIST) X(CDS_NYUKIN_LIST) X(CDS_KOJI_LIST) X(CDS_RIREKI_LIST)    \
    X(CDS_KOMOKU_RIREKI) X(CDS_SHIYO_RIREKI) X(CDS_TANI_RIREKI) X(CDS_TEKIYO_RIREKI)                \
    X(CDS_MIDASHI_KOMOKU_RIREKI) X(CDS_SYUKEI_NAME_RIREKI)

#define QV_DECLARE_DATASET_MEMBER(name) ds::ClientDataSet *name = nullptr;
