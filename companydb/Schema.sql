-- The company database: every table, one section per schema version. A database is
-- brought up to date by applying the sections above its own version (PRAGMA
-- user_version), each in one transaction. Never change a section that has shipped;
-- add a new one. Texts are UTF-8.

-- version 1: master data, settings and messages
-- System settings of a company: the pairs the counter service hands the client.
CREATE TABLE SysSetting (
  CompanyId  TEXT NOT NULL,  -- company code ("KVT01")
  SettingKey TEXT NOT NULL,  -- "Sys001", "SYS011" ... as written by the client
  Value      TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (CompanyId, SettingKey)
);
