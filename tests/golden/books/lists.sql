-- The book of the customer, services and company lists: two companies, five customers
-- (a name in lower case, numbers of one to three digits, repeat services) and three
-- services (a taxable flag in lower case, a price of four digits).
INSERT OR REPLACE INTO COMPANY VALUES ('TK_SC', 'Harbor Light Services', '', 'Springfield', 'IL', '62701',
    '', '', '', '', 101, 0, '');
INSERT INTO COMPANY VALUES ('ZZ_CO', 'Bayview Supply Co', '', '', '', '', '', '', '', '', 2040, 1, '');

-- number, name, address, city, state, zip, phone, tax rate, repeat service, its quantity and amount
INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', '(207) 555-0101',
    5.5, '100', 1.0, 85.0);
INSERT INTO TK_SCCUS VALUES ('   2', 'acme Dental Group', '17 Commercial St', 'Portland', 'ME', '04101', '(207) 555-0142',
    0.0, '', 0.0, 0.0);
INSERT INTO TK_SCCUS VALUES ('   5', 'Casco Bay Realty', '3 Fore St', 'Portland', 'ME', '04101', '(207) 555-0177',
    5.5, '999', 2.0, 120.5);
INSERT INTO TK_SCCUS VALUES ('  12', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', '(207) 555-0190',
    6.25, '120', 3.5, 45.0);
INSERT INTO TK_SCCUS VALUES (' 140', 'Old Port Bakery', '44 Exchange St', 'Portland', 'ME', '04101', '',
    5.5, '', 0.0, 0.0);

-- code, description, taxable (the character's code), unit, price, cost
INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', unicode('Y'), 'HR', 85.0, 40.0);
INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental', unicode('N'), 'DAY', 45.0, 12.5);
INSERT INTO TK_SCSVC VALUES ('250', 'Window cleaning', unicode('y'), 'EA', 1250.75, 312.4);
