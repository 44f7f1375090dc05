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

-- version 2: the application server's condition schemes, user rights, jobs and runs
-- Condition schemes: a user's saved condition values of one program.
CREATE TABLE GENES (
  NCONDITION  TEXT NOT NULL,  -- scheme name (at most 20 bytes in the database code page)
  CREATOR     TEXT NOT NULL,  -- user code
  PROGRAMME   TEXT NOT NULL,  -- program identifier ("TAVO61")
  SCONDITION  TEXT NOT NULL DEFAULT '',  -- field list: "control.property;" entries
  VCONDITION  TEXT NOT NULL DEFAULT '',  -- one value text per field, each ending in CR LF
  CREATE_DATE TEXT NOT NULL DEFAULT '',  -- save date "yyyymmdd"
  PRIMARY KEY (CREATOR, PROGRAMME, NCONDITION)
);

-- What the application server answers for a user's rights on a program; a user without
-- a row of the program gets the row of program '*', else full rights and no data limit.
CREATE TABLE AppUserRight (
  UserId      TEXT NOT NULL,
  ProgramId   TEXT NOT NULL,  -- program identifier, or '*' for every program
  Rights      TEXT NOT NULL DEFAULT '',  -- comma-separated right fields; field 4 holds the lookup flags
  RightsText  TEXT NOT NULL DEFAULT '',  -- a free text handed to the client as it is
  LimitPrefix TEXT NOT NULL DEFAULT '',  -- the data limitation: its prefix …
  LimitValues TEXT NOT NULL DEFAULT '',  -- … and its values, separated by character 3
  PRIMARY KEY (UserId, ProgramId)
);

-- Jobs submitted to the application server (Request) and runs registered by the client
-- (Request1). Each row is committed before the request is answered.
CREATE TABLE AppJob (
  JobId        INTEGER PRIMARY KEY AUTOINCREMENT,  -- queue order
  RequestNo    TEXT NOT NULL UNIQUE,  -- "yyyymmdd" + six digits, increasing
  Source       TEXT NOT NULL CHECK (Source IN ('Request', 'Request1')),
  ProgramId    TEXT NOT NULL,
  ServerProgId TEXT NOT NULL DEFAULT '',  -- ProgID of the program's server library
  ProgramKind  TEXT NOT NULL DEFAULT '',  -- "R"; "r" for a periodic job
  UserId       TEXT NOT NULL DEFAULT '',
  CompanyId    TEXT NOT NULL DEFAULT '',
  DatabaseName TEXT NOT NULL DEFAULT '',
  ComputerName TEXT NOT NULL DEFAULT '',  -- the client computer of a registered run
  Mode         INTEGER NOT NULL DEFAULT 0,  -- 0 job queue, 1 at once, 2 at RunAt
  RunAt        TEXT NOT NULL,  -- next run "yyyy-mm-dd hh:nn:ss.zzz"
  Params       BLOB,  -- the whole parameter array, binary variant encoding
  State        TEXT NOT NULL CHECK (State IN ('queued', 'running', 'done', 'failed', 'cancelled')),
  Attempts     INTEGER NOT NULL DEFAULT 0,  -- runs started, interrupted ones included
  RunCount     INTEGER NOT NULL DEFAULT 0,  -- runs finished (periodic jobs count them)
  Message      TEXT NOT NULL DEFAULT '',  -- the last run's message or error text
  SubmittedAt  TEXT NOT NULL,
  StartedAt    TEXT NOT NULL DEFAULT '',
  FinishedAt   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX AppJobDue ON AppJob (State, RunAt);

-- Each run of a job: a periodic job has one row a run.
CREATE TABLE AppJobRun (
  JobId       INTEGER NOT NULL REFERENCES AppJob (JobId),
  RunNo       INTEGER NOT NULL,  -- 1, 2, … within the job
  ScheduledAt TEXT NOT NULL,
  StartedAt   TEXT NOT NULL,
  FinishedAt  TEXT NOT NULL DEFAULT '',
  State       TEXT NOT NULL CHECK (State IN ('running', 'done', 'failed')),
  Late        INTEGER NOT NULL DEFAULT 0,  -- 1: a run missed while the server was down, made up
  Conditions  BLOB,  -- the condition values the run worked with
  Message     TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (JobId, RunNo)
);
