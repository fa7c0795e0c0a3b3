-- ZIP.FDB: postal-code dictionary (郵便番号辞書), replaced as a whole from the national postal-code file.
-- ZIPCODE is stored as three digits, "-" and four digits (e.g. 100-0001), one code may have several rows.
-- The name columns hold the prefecture (都道府県), city (市区町村) and town area (町域) of the national file,
-- with room beyond its longest names.
CREATE TABLE T_ZIP (
  ZIPCODE VARCHAR(8),
  TODOUHUKEN VARCHAR(16),
  SIKUTYOUSON VARCHAR(60),
  TYOUIKI VARCHAR(200)
);

-- Lookups are by exact postal code
CREATE INDEX T_ZIP_ZIPCODE ON T_ZIP (ZIPCODE);
