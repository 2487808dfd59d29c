"""The secret missions: the SECRETS map of the catalogue. Each function returns one mission's stage
(campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401

MISSIONS = []
