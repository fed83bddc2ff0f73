-- The statements book, for customers 2 to 5 and 12/01/92 to 01/07/93: fourteen bills of
-- customer 2, not in the order of their numbers, with receipts dated in and out of the
-- period, and one bill before and one after it; two of customer 5, one a credit bill
-- whose credit went elsewhere; one each of customers 1 and 6, outside the range. Every
-- bill is printed; the receipts are on their bills from sequence 0.
INSERT OR REPLACE INTO COMPANY VALUES ('TK_SC', 'Harbor Light Services', '200 Harbor Way', 'Springfield', 'IL',
    '62701', '', '', '', '', 400, 0, '');

INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   2', 'acme Dental Group', '17 Commercial St', 'Portland', 'ME', '04101', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   5', 'Casco Bay Realty', '3 Fore St', 'Portland', 'ME', '04101', '', 0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   6', 'Old Port Bakery', '44 Exchange St', 'Portland', 'ME', '04101', '', 0.0, '', 0.0, 0.0);

-- bill, customer, ship name and address, tax rate, P.O., date, printed, amount, tax, balance
INSERT INTO TK_SCBHD VALUES ('  150', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', day('12/05/1992'), 1, 40.0, 0.0, 40.0);
INSERT INTO TK_SCBHD VALUES ('  160', '   6', 'Old Port Bakery', '', '', '', '', 0.0, '', day('12/05/1992'), 1, 60.0, 0.0, 60.0);
INSERT INTO TK_SCBHD VALUES ('  200', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('11/30/1992'), 1, 99.0, 0.0, 99.0);
INSERT INTO TK_SCBHD VALUES ('  201', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/01/1992'), 1, 120.0, 0.0, 0.0);
INSERT INTO TK_SCBHD VALUES ('  202', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/02/1992'), 1, 85.5, 0.0, 85.5);
INSERT INTO TK_SCBHD VALUES ('  203', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/03/1992'), 1, 240.0, 0.0, 40.0);
INSERT INTO TK_SCBHD VALUES ('  204', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/12/1992'), 1, 64.25, 0.0, 14.25);
INSERT INTO TK_SCBHD VALUES ('  205', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/04/1992'), 1, 310.0, 0.0, 310.0);
INSERT INTO TK_SCBHD VALUES ('  206', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/05/1992'), 1, 45.0, 0.0, 0.0);
INSERT INTO TK_SCBHD VALUES ('  207', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/06/1992'), 1, 1250.75, 0.0, 1000.75);
INSERT INTO TK_SCBHD VALUES ('  208', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/07/1992'), 1, 18.0, 0.0, 18.0);
INSERT INTO TK_SCBHD VALUES ('  209', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/08/1992'), 1, 500.0, 0.0, 20.0);
INSERT INTO TK_SCBHD VALUES ('  210', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/09/1992'), 1, 72.1, 0.0, 72.1);
INSERT INTO TK_SCBHD VALUES ('  211', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/10/1992'), 1, 95.0, 0.0, 45.0);
INSERT INTO TK_SCBHD VALUES ('  212', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/11/1992'), 1, 130.4, 0.0, 30.4);
INSERT INTO TK_SCBHD VALUES ('  213', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/14/1992'), 1, 9.99, 0.0, 9.99);
INSERT INTO TK_SCBHD VALUES ('  214', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('12/14/1992'), 1, 200.0, 0.0, 150.0);
INSERT INTO TK_SCBHD VALUES ('  215', '   2', 'acme Dental Group', '', '', '', '', 0.0, '', day('01/08/1993'), 1, 77.0, 0.0, 77.0);
INSERT INTO TK_SCBHD VALUES ('  301', '   5', 'Casco Bay Realty', '', '', '', '', 0.0, '', day('12/20/1992'), 1, 415.0, 0.0, 415.0);
INSERT INTO TK_SCBHD VALUES ('  302', '   5', 'Casco Bay Realty', '', '', '', '', 0.0, '', day('01/07/1993'), 1, -40.0, 0.0, 0.0);

-- receipt key (bill and sequence), kind (0 payment, 1 allocation, 2 discount), date,
-- amount, reserved, other bill
INSERT INTO TK_SCREC VALUES ('0020100', 0, day('01/15/1993'), 120.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020300', 0, day('12/10/1992'), 150.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020301', 2, day('12/10/1992'), 50.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020400', 0, day('12/20/1992'), 50.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020600', 1, day('12/15/1992'), 45.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020700', 0, day('12/31/1992'), 250.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0020900', 0, day('11/30/1992'), 480.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0021100', 0, day('12/22/1992'), 50.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0021200', 0, day('01/05/1993'), 100.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0021400', 0, day('01/07/1993'), 50.0, 0, 0);
INSERT INTO TK_SCREC VALUES ('0030200', 1, day('01/07/1993'), -40.0, 0, 0);
