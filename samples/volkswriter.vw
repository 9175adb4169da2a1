..PAGE 66
..HEAD Annual report
Text of the annual report.
