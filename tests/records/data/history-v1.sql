-- A history database as version 1 of its layout left it: the tables as the
-- program made them and the rows its writes put there, one run of every
-- procedure (the last but one cut off after its points, the second one
-- marked sent to a server). Statements end with ';' at the end of a line;
-- text and numbers in plain SQL that SQLite and PostgreSQL both take.
CREATE TABLE runs ( id TEXT PRIMARY KEY, procedure TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT, outcome TEXT NOT NULL, message TEXT, device_kind INTEGER, device_type TEXT, family TEXT, firmware TEXT, serial TEXT, port TEXT, address INTEGER, baud INTEGER, calibrator_model TEXT, calibrator_port TEXT, calibrator_address INTEGER, class_text TEXT, admissible DOUBLE PRECISION, coef07 INTEGER, modes TEXT, input_channel INTEGER, output_channel INTEGER, settling_adc INTEGER, settling_dac INTEGER, settling_dac_mode INTEGER, time_between INTEGER, samples INTEGER, temperature DOUBLE PRECISION, memory_before TEXT, memory_after TEXT, operator_name TEXT, computer TEXT, program_version TEXT, pushed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX runs_started ON runs (started_utc);
CREATE INDEX runs_serial ON runs (serial);
CREATE TABLE run_points ( run_id TEXT NOT NULL, seq INTEGER NOT NULL, path TEXT, channel INTEGER, nominal DOUBLE PRECISION, calibrator_value DOUBLE PRECISION, device_value DOUBLE PRECISION, error DOUBLE PRECISION, admissible DOUBLE PRECISION, passed INTEGER, PRIMARY KEY (run_id, seq));
CREATE TABLE run_paths ( run_id TEXT NOT NULL, seq INTEGER NOT NULL, field TEXT, path TEXT, channel INTEGER, error_text TEXT, error DOUBLE PRECISION, admissible DOUBLE PRECISION, passed INTEGER, PRIMARY KEY (run_id, seq));
CREATE TABLE run_coefficients ( run_id TEXT NOT NULL, seq INTEGER NOT NULL, name TEXT, before_value DOUBLE PRECISION, after_value DOUBLE PRECISION, PRIMARY KEY (run_id, seq));
CREATE TABLE history_schema (version INTEGER NOT NULL);
INSERT INTO runs VALUES ('run-0', 'adc', '2026-03-10T09:30:15.250Z', '2026-03-10T09:31:45.250Z', 'passed', 'итог 0: ''кавычки'', "двойные"
вторая строка', 0, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-100', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.05, 1, 'adc,420', 2, 2, 200, 300, 400, 50, 3, 20.25, 'AQIA/w==', 'AQMA/g==', 'Иванов', 'bench-3', '1.7.6', 0);
INSERT INTO runs VALUES ('run-1', 'dac', '2026-03-10T10:30:15.250Z', '2026-03-10T10:31:45.250Z', 'failed', 'итог 1: ''кавычки'', "двойные"
вторая строка', 1, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-101', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.1, 0, 'adc,420', 2, 2, 200, 300, 400, 50, 3, 21.25, 'AQIA/w==', 'AQMA/g==', '', 'bench-3', '1.7.6', 1);
INSERT INTO runs VALUES ('run-2', 'all', '2026-03-10T11:30:15.250Z', '2026-03-10T11:31:45.250Z', 'cancelled', 'итог 2: ''кавычки'', "двойные"
вторая строка', 2, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-102', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.15000000000000002, 1, 'adc,420', 2, 2, 200, 300, 400, 50, 3, NULL, 'AQIA/w==', 'AQMA/g==', 'Иванов', 'bench-3', '1.7.6', 0);
INSERT INTO runs VALUES ('run-3', 'verify', '2026-03-10T12:30:15.250Z', '2026-03-10T12:31:45.250Z', 'error', 'итог 3: ''кавычки'', "двойные"
вторая строка', 3, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-103', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.2, 0, '', 2, 2, 200, 300, 400, 50, 3, 23.25, 'AQIA/w==', 'AQMA/g==', 'Иванов', 'bench-3', '1.7.6', 0);
INSERT INTO runs VALUES ('run-4', 'accept', '2026-03-10T13:30:15.250Z', '', 'interrupted', 'итог 4: ''кавычки'', "двойные"
вторая строка', 4, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-104', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.25, 1, 'adc,420', 2, 2, 200, 300, 400, 50, 3, 24.25, 'AQIA/w==', NULL, 'Иванов', 'bench-3', '1.7.6', 0);
INSERT INTO runs VALUES ('run-5', 'factory-settings', '2026-03-10T14:30:15.250Z', '2026-03-10T14:31:45.250Z', 'passed', 'итог 5: ''кавычки'', "двойные"
вторая строка', 0, 'ВЕЛТ 5160/T1X', '1', 'V1.2', '05-105', '/dev/ttyUSB0', 3, 9600, 'КАЛМ7000', '/dev/ttyUSB1', 7, '0,1', 0.30000000000000004, 0, 'adc,420', 2, 2, 200, 300, 400, 50, 3, 25.25, 'WlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWg==', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==', 'Иванов', 'bench-3', '1.7.6', 0);
INSERT INTO run_points VALUES ('run-0', 0, 'Измерение 4-20 мА', 2, 4.0, 4.0, 4.01, 0.0625, 0.07, 1);
INSERT INTO run_points VALUES ('run-0', 1, 'Измерение 4-20 мА', 2, 20.0, 20.0, 19.97, 0.1875, 0.07, 0);
INSERT INTO run_points VALUES ('run-0', 2, 'ЦАП 0-5 мА', 2, 5.0, 5.002, NULL, NULL, NULL, NULL);
INSERT INTO run_points VALUES ('run-1', 0, 'Измерение 4-20 мА', 2, 4.0, 4.0, 4.01, 0.0625, 0.07, 1);
INSERT INTO run_points VALUES ('run-1', 1, 'Измерение 4-20 мА', 2, 20.0, 20.0, 19.97, 0.1875, 0.07, 0);
INSERT INTO run_points VALUES ('run-1', 2, 'ЦАП 0-5 мА', 2, 5.0, 5.002, NULL, NULL, NULL, NULL);
INSERT INTO run_points VALUES ('run-2', 0, 'Измерение 4-20 мА', 2, 4.0, 4.0, 4.01, 0.0625, 0.07, 1);
INSERT INTO run_points VALUES ('run-2', 1, 'Измерение 4-20 мА', 2, 20.0, 20.0, 19.97, 0.1875, 0.07, 0);
INSERT INTO run_points VALUES ('run-2', 2, 'ЦАП 0-5 мА', 2, 5.0, 5.002, NULL, NULL, NULL, NULL);
INSERT INTO run_points VALUES ('run-3', 0, 'Измерение 4-20 мА', 2, 4.0, 4.0, 4.01, 0.0625, 0.07, 1);
INSERT INTO run_points VALUES ('run-3', 1, 'Измерение 4-20 мА', 2, 20.0, 20.0, 19.97, 0.1875, 0.07, 0);
INSERT INTO run_points VALUES ('run-3', 2, 'ЦАП 0-5 мА', 2, 5.0, 5.002, NULL, NULL, NULL, NULL);
INSERT INTO run_points VALUES ('run-4', 0, 'Измерение 4-20 мА', 2, 4.0, 4.0, 4.01, 0.0625, 0.07, 1);
INSERT INTO run_points VALUES ('run-4', 1, 'Измерение 4-20 мА', 2, 20.0, 20.0, 19.97, 0.1875, 0.07, 0);
INSERT INTO run_points VALUES ('run-4', 2, 'ЦАП 0-5 мА', 2, 5.0, 5.002, NULL, NULL, NULL, NULL);
INSERT INTO run_paths VALUES ('run-0', 0, 'edRelError2ACP', 'Измерение 4-20 мА', 2, '0,1875%', 0.1875, 0.07, 0);
INSERT INTO run_paths VALUES ('run-1', 0, 'edRelError2ACP', 'Измерение 4-20 мА', 2, '0,1875%', 0.1875, 0.07, 0);
INSERT INTO run_paths VALUES ('run-2', 0, 'edRelError2ACP', 'Измерение 4-20 мА', 2, '0,1875%', 0.1875, 0.07, 0);
INSERT INTO run_paths VALUES ('run-3', 0, 'edRelError2ACP', 'Измерение 4-20 мА', 2, '0,1875%', 0.1875, 0.07, 0);
INSERT INTO run_coefficients VALUES ('run-0', 0, 'NullDreyf[2]', -3.0, 12.0);
INSERT INTO run_coefficients VALUES ('run-0', 1, 'GradTpart', NULL, 25.0);
INSERT INTO run_coefficients VALUES ('run-1', 0, 'NullDreyf[2]', -3.0, 12.0);
INSERT INTO run_coefficients VALUES ('run-1', 1, 'GradTpart', NULL, 25.0);
INSERT INTO run_coefficients VALUES ('run-2', 0, 'NullDreyf[2]', -3.0, 12.0);
INSERT INTO run_coefficients VALUES ('run-2', 1, 'GradTpart', NULL, 25.0);
INSERT INTO run_coefficients VALUES ('run-3', 0, 'NullDreyf[2]', -3.0, 12.0);
INSERT INTO run_coefficients VALUES ('run-3', 1, 'GradTpart', NULL, 25.0);
INSERT INTO history_schema VALUES (1);
