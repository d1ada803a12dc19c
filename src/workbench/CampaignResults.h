#pragma once

#include <string>
#include <vector>

// The results of the runs of encoder campaigns, gathered from the folders they wrote: from
// the folder's "RD.csv" when there is one, else from its "Stat.txt", one row per GOP
// structure and rate. Figures are kept as the file writes them, a figure that was not
// measured as "nan".
struct CampaignResult {
    std::string folder;
    std::string sequence;  // the source's file name, as the report names it
    std::string gop;       // the GOP structure's number, from 1
    std::string pattern;   // empty when the file does not say
    std::string targetKbps;
    std::string rateKbps;
    std::string psnrY, psnrU, psnrV;
    std::string pictures;
    std::string stream;
};

struct CampaignFolderResults {
    std::vector<CampaignResult> rows;
    // One sentence for each file that could not be read, naming it.
    std::vector<std::string> refusals;
};

// The column names of CampaignResultsCsv, in their order.
const std::vector<std::string>& CampaignResultColumns();

CampaignFolderResults ReadCampaignFolder(const std::string& folder);

// The fields of a row in the order of CampaignResultColumns().
std::vector<std::string> CampaignResultFields(const CampaignResult& row);

// The fields as a printed table shows them: a figure that was not measured says so.
std::vector<std::string> CampaignResultTableFields(const CampaignResult& row);

// The rows as comma-separated values with a line of column names; a field that holds a
// comma, a quote or a line break is quoted.
std::string CampaignResultsCsv(const std::vector<CampaignResult>& rows);
