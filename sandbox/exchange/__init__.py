"""The exchange API: endpoint table, request checks and the operations behind each endpoint."""
